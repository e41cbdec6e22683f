// test_rigid_body_groups.cpp
// The set-up of rigid-body groups: the listings of the rigid-body control files, the
// placement of group atoms, TLS principal axes, centres of mass and Uij conversion against
// numpy, cctbx and periodictable values, the option decoding and the fatal input checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "library/metrics/cell_metrics.hpp"
#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"
#include "refinement/rigid_bodies/rigid_body_groups.hpp"
#include "library/text/tests/scratch_root.hpp"

namespace ks {
namespace {

using test::Reference;
using test::Text_Of;

namespace fs = std::filesystem;

// Sets up rigid-body groups with SET_RBG_GROUPS and checks the listing, the atom parameters and
// the group records that it leaves behind. The phases come either from a control file, through
// Read_Fixture, or row by row, through Cubic_Phase and Atom. Tests work on the run record given by
// Test_Run and on numbered output units opened in a folder of their own. The group bookkeeping
// lives in run.Rigid_Bodies, so a test that starts over with another model replaces that state
// first. A unit is closed before its file is read, so the set-up has to come before Listing or
// Summary.
const fs::path Data = fs::path(ORVL_TEST_DATA);

/// Each test in a folder of its own, with the listing (unit 7), the summary (unit 8) and the
/// messages (unit 34) open there.
class Group_Test : public ::testing::Test {
 public:
  // A reference, so changes made through it reach the object that Test_Run hands out and not a
  // copy.
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    // The process number and the test name keep test programs running at the same time apart.
    // Parameterised tests have a slash in their name, which makes a nested folder.
    dir = scratch_root::Scratch_Root() /
          ("ks_rbg_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left, since copying a control file onto an existing
    // one fails.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The units and the job files are opened by bare names, so the working folder has to change
    // before the first is opened.
    fs::current_path(dir);
    orvl::Open_Unit(7, "listing.out", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    orvl::Open_Unit(8, "summary.sum", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    orvl::Open_Unit(34, "messages.txt", orvl::Unit_Status::Replace, orvl::Unit_Action::Write);
    // Sends messages to the file opened just above; TearDown puts the unit back to 6.
    run.Messages.MESSAGE_UNIT = 34;
    run.Model.NPHASE = 1;
  }
  // The order matters: units are closed before their files go, and the old working folder is
  // restored before the current one is deleted.
  void TearDown() override {
    orvl::Close_All_Units();
    run.Messages.MESSAGE_UNIT = 6;
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }
  // Closing the unit writes out buffered lines before the file is read. Later output to unit 7 is
  // not in the returned text, so call this after the set-up it is meant to show.
  std::string Listing() {
    orvl::Close_Unit(7);
    return Text_Of("listing.out");
  }
  std::string Summary() {
    orvl::Close_Unit(8);
    return Text_Of("summary.sum");
  }
  std::string Messages() {
    orvl::Close_Unit(34);
    return Text_Of("messages.txt");
  }
  /// Reads a rigid-body control file of the tests into the store, with its phase's cell.
  void Read_Fixture(const std::string& name) {
    // Fails if job.pcr is already there, so a test that reads a second control file removes the
    // first one beforehand.
    fs::copy_file(Data / name, "job.pcr");
    std::ofstream("pbso4.dat") << "data\n";
    run.Model.JOB_CODE = "job";
    run.Read.CONSOLE_PROMPT = false;
    // The unit has to be open before READ_CONTROL_FILE is called, which is given only the run
    // record and no file name.
    ASSERT_EQ(orvl::Open_Unit(1, "job.pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE(run);
    orvl::Close_Unit(1);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0);
    // The cell of every rigid-body control file of the tests.
    orvl::Set_Cell_Metrics({8.48f, 5.398f, 6.958f}, {90, 90, 90}, run.Model.Phase_Data_Set(1).Cell, "A");
  }
  // The offset is the number of atom rows ahead of the phase's first atom, 0 for the first phase.
  // The atom count is taken from NATM, which must be set before the call.
  void Set_Up_Phase(std::int32_t phase = 1, std::int32_t offset = 0) {
    SET_RBG_GROUPS(run.Model, run.Cycle, run.Messages, run.Rigid_Bodies, 1, phase, run.Model.NATM(phase), offset);
  }
  // Row and slot both count from 1. The reference lets tests set an input and read the placed
  // result through the same call.
  float& P(std::int32_t row, std::int32_t slot) { return run.Model.ATOM_PARAMS(row, slot).Value; }
  /// An atom row: label, type and the first slots.
  void Atom(std::int32_t row, const std::string& label, const std::string& typ, std::initializer_list<float> slots,
            std::int32_t kind = 0) {
    // Values fill the slots from 1 upward: the position in 1 to 3, the group kind in 6, the angles
    // Theta and Phi in 7 and 8. Slots past the end of the list keep their old contents, which
    // matters when a row is used again.
    run.Model.Atom_Data_Set(row).Label = label;
    run.Model.Atom_Data_Set(row).Typ = typ;
    run.Model.Atom_Data_Set(row).Items.Mag = kind;
    std::int32_t s = 1;
    for (float v : slots) P(row, s++) = v;
  }
  /// A phase of `nat` atoms in a cubic cell of 10 angstroms.
  void Cubic_Phase(std::int32_t phase, std::int32_t nat) {
    // Sets only the atom count and the cell; the rows themselves are filled through Atom.
    run.Model.NATM(phase) = nat;
    orvl::Set_Cell_Metrics({10, 10, 10}, {90, 90, 90}, run.Model.Phase_Data_Set(phase).Cell, "A");
  }
};

// Combines the folder and units of Group_Test with a parameter, the common name of a control file
// and its expected listing.
class Fixture_Listing : public Group_Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(Fixture_Listing, SetUpGivesThePinnedGroupListing) {
  const std::string name = GetParam();
  Read_Fixture(name + ".pcr");
  Set_Up_Phase();
  // Compares the text as a whole, so a change in spacing or in the order of lines fails as well as
  // a changed number.
  EXPECT_EQ(Listing(), Text_Of(Data / (name + ".lst")));
  // The summary takes the principal axes on the last cycle only.
  EXPECT_EQ(Summary(), "");
}

// A new name here needs both a .pcr and a .lst file in the data folder.
INSTANTIATE_TEST_SUITE_P(Fixtures, Fixture_Listing,
                         ::testing::Values("rbg_spherical", "rbg_cartesian", "rbg_cylindrical", "rbg_zmatrix"));

TEST_F(Group_Test, GroupAtomsPlacedFromTheirOriginAndAngles) {
  const auto ref = Reference();
  for (const char* name : {"spherical", "cartesian"}) {
    // Drops the groups of the previous control file; without this the second pass would start from
    // their bookkeeping.
    run.Rigid_Bodies = Rigid_Bodies_State_Type{};
    fs::remove("job.pcr");
    Read_Fixture(std::string("rbg_") + name + ".pcr");
    Set_Up_Phase();
    // Rows 2 and 3 are the atoms whose positions are compared; slots 1 to 3 hold them after the
    // set-up.
    for (std::int32_t row = 2; row <= 3; ++row) {
      const auto& x = ref.at(std::string("group_") + name + "_" + std::to_string(row));
      for (std::int32_t k = 0; k < 3; ++k) EXPECT_NEAR(P(row, 1 + k), x[static_cast<std::size_t>(k)], 2e-6) << name << row;
    }
  }
  // The orientation matrices: R = Rz(Phi) Ry(Theta) Rz(Chi) with the derivatives of the three angles.
  Rigid_Body_Group_Type g;
  g.Theta = 0.7f, g.Phi = -0.4f, g.Chi = 1.3f;
  Set_Group_Orientation(g);
  // Central differences over 2h: single-precision rounding near 1e-7 becomes about 5e-5 after the
  // division, well inside the tolerance of 2e-3. A much smaller step would let rounding dominate.
  const float h = 1e-3f;
  for (int which = 0; which < 3; ++which) {
    Rigid_Body_Group_Type a = g, b = g;
    // Pointers into this round's two copies, so that which moves the same angle up in one and down
    // in the other while g keeps the central values.
    float* pa[] = {&a.Theta, &a.Phi, &a.Chi};
    float* pb[] = {&b.Theta, &b.Phi, &b.Chi};
    *pa[which] += h;
    *pb[which] -= h;
    // Changing an angle does not touch the matrices; they are worked out again only by this call.
    Set_Group_Orientation(a);
    Set_Group_Orientation(b);
    const auto& d = which == 0 ? g.dRot_dTheta : which == 1 ? g.dRot_dPhi : g.dRot_dChi;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(d[i][j], (a.Rot_Matrix[i][j] - b.Rot_Matrix[i][j]) / (2 * h), 2e-3f);
  }
  // The product Rz(Phi) Ry(Theta) has cos(Phi) sin(Theta) in this place, here 0.921 times 0.644 =
  // 0.593.
  EXPECT_NEAR(g.Orient_TP[0][2], std::cos(g.Phi) * std::sin(g.Theta), 1e-6f);
  // The third column does not depend on Chi, as Rz(Chi) leaves the z axis in place, so the
  // derivative is exactly zero.
  EXPECT_EQ(g.dRot_dChi[0][2], 0.0f);
  // Rz(Phi) stands on the left and mixes only the first two rows, so the third row has no Phi in
  // it.
  EXPECT_EQ(g.dRot_dPhi[2][0], 0.0f);
}

TEST_F(Group_Test, TlsPrincipalAxesBetasAndCentreOfMass) {
  const auto ref = Reference();
  Read_Fixture("rbg_cartesian.pcr");
  // Must be set before the set-up: the summary gets the principal axes only when the current cycle
  // equals the number of cycles.
  run.Cycle.CURRENT_CYCLE = run.Model.RUN_ITEMS.NCY;  // the last cycle: the summary too
  Set_Up_Phase();
  const Rigid_Body_Group_Type& g = Rbg_Group(run.Rigid_Bodies, 1);
  EXPECT_EQ(g.TLS_On, 1);
  // The first three elements are made to sum to zero: the second is replaced by minus the sum of
  // its neighbours, whatever the input held.
  EXPECT_FLOAT_EQ(g.S_Tensor[1], -(g.S_Tensor[0] + g.S_Tensor[2]));
  // The derived element is also written back to the phase parameters, so the two stores agree.
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 14, 1).Value, g.S_Tensor[1]);
  const std::string summary = Summary();
  std::istringstream s(summary);
  std::vector<double> t, l;
  for (std::string line; std::getline(s, line);) {
    // Only lines with this marker carry a principal value, written in front of it. The first three
    // found belong to T and the rest to L.
    if (line.find("   ----") == std::string::npos) continue;
    (t.size() < 3 ? t : l).push_back(std::stod(line.substr(0, line.find("   ----"))));
  }
  // The order in which the axes are printed is not part of the check, so both lists are sorted to
  // match the ascending reference values.
  std::sort(t.begin(), t.end());
  std::sort(l.begin(), l.end());
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(t[k], ref.at("tls_t_eigen")[k], 2e-4);
    EXPECT_NEAR(l[k], ref.at("tls_l_eigen")[k], 2e-3);
  }
  EXPECT_NE(summary.find(" => TL-tensors of RBG defined for the refined phase(s) below:"), std::string::npos);
  for (std::int32_t k = 0; k < 6; ++k)
    EXPECT_NEAR(P(4, Atom_Slot::Beta11 + k), ref.at("beta_cl")[static_cast<std::size_t>(k)], 2e-7) << k;
  EXPECT_EQ(P(4, Atom_Slot::Theta_RGB), 0.0f);  // converted once
  EXPECT_EQ(run.Model.RUN_ITEMS.Dum, Convergence_Rule::Profile_Matching);
  EXPECT_EQ(run.Rigid_Bodies.Uij_Kind, "Uij");

  run.Rigid_Bodies = Rigid_Bodies_State_Type{};
  // Frees the name job.pcr for the next control file.
  fs::remove("job.pcr");
  Read_Fixture("rbg_cylindrical.pcr");
  Set_Up_Phase();
  const auto& m = ref.at("mass_three_point");
  const Rigid_Body_Group_Type& three = Rbg_Group(run.Rigid_Bodies, 2);
  EXPECT_NEAR(three.Mass, m[0], 0.01);  // the mass table keeps two decimals
  const auto& A = run.Model.Phase_Data_Set(1).Cell.Orth_Cr_cel;
  // Turns a Cartesian offset in angstroms into fractions of the cell edges; the centre of mass is
  // kept relative to the group's origin.
  for (int i = 0; i < 3; ++i) {
    float q = three.Origin[static_cast<std::size_t>(i)];
    for (int j = 0; j < 3; ++j) q += A[i][j] * three.Centre_Mass[static_cast<std::size_t>(j)];
    // The first reference entry is the mass, so the coordinates of the centre start at index 1.
    EXPECT_NEAR(q, m[static_cast<std::size_t>(i + 1)], 1e-4) << i;
  }
  // Option 3 became a standard group: the next set-up puts its atoms at the same places.
  EXPECT_EQ(P(4, Atom_Slot::Rgb_Kind), -1.0f);
  // Taken by value, because the second set-up writes to the same slots.
  const std::array<float, 3> before{P(5, 1), P(5, 2), P(5, 3)};
  ASSERT_EQ(run.Model.Atom_Data_Set(5).Items.Mag, 0);  // the generated spherical coordinates are read next
  Set_Up_Phase();
  for (std::int32_t k = 0; k < 3; ++k) EXPECT_NEAR(P(5, 1 + k), before[static_cast<std::size_t>(k)], 2e-6f);
}

TEST_F(Group_Test, UijOfFreeAtoms) {
  Cubic_Phase(1, 3);
  // Slot 7 set to 1 marks the factors of a free atom as Uij. In the cell of 10 the conversion is 2
  // pi^2 U / 100, so 0.01 becomes 0.00197392.
  Atom(1, "Ow", "O", {0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 0.0f, 1.0f, -1.0f});
  P(1, Atom_Slot::Beta11) = 0.01f;
  Atom(2, "Ox", "O", {0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f});  // all betas zero: left alone
  Atom(3, "Oy", "O", {0.1f, 0.2f, 0.3f, 1.0f, 1.0f, -1.0f, 0.6f, 0.0f});  // 0.6 rounds to 1
  P(3, Atom_Slot::Beta22) = 0.02f;
  Set_Up_Phase();
  EXPECT_NEAR(P(1, Atom_Slot::Beta11), 0.00197392f, 1e-8f);
  // Nothing was converted, so the mark stays; after a real conversion it is cleared, which keeps a
  // later set-up from converting twice.
  EXPECT_EQ(P(2, Atom_Slot::Theta_RGB), 1.0f);
  EXPECT_NEAR(P(3, Atom_Slot::Beta22), 0.00394784f, 1e-8f);
  const std::string listing = Listing();
  EXPECT_NE(listing.find("==> Converting Uij factors into Betaij factors\n Betaij:    0.00197"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" Oy     0.100 0.200 0.300  Biso: 1.000"), std::string::npos) << listing;
  // Only marks that round to 0 or 1 are accepted, and 2 stops the run.
  P(1, Atom_Slot::Theta_RGB) = 2.0f;
  EXPECT_TRUE(test::Stops([&] { Set_Up_Phase(); }, Message_Line("Parameter xl(iat,15) is 1 (Uij)")));
}

TEST_F(Group_Test, OptionDecoding) {
  Cubic_Phase(1, 4);
  // A kind that rounds to 0 falls back to 1, both for 0.0 and for 0.4. For 1.01 the whole part is
  // the option and the hundredths give IPG = 1; -5 keeps its sign in Option.
  Atom(1, "A1", "C", {0, 0, 0, 1, 1, 0.0f});
  Atom(2, "B1", "C", {0, 0, 0, 1, 1, 0.4f});
  Atom(3, "C1", "C", {0, 0, 0, 1, 1, 1.01f});
  Atom(4, "D1", "C", {0, 0, 0, 1, 1, -5.0f});
  Set_Up_Phase();
  auto& rb = run.Rigid_Bodies;
  EXPECT_EQ(P(1, Atom_Slot::Rgb_Kind), 1.0f);
  EXPECT_EQ(P(2, Atom_Slot::Rgb_Kind), 1.0f);
  EXPECT_EQ(Rbg_Group(rb, 1).Option, 1);
  EXPECT_EQ(Rbg_Group(rb, 2).Option, 1);
  EXPECT_EQ(Rbg_Group(rb, 2).IPG, 0);
  EXPECT_EQ(Rbg_Group(rb, 3).IPG, 1);
  EXPECT_EQ(Rbg_Group(rb, 4).Option, -5);
  // Search jobs list nothing: every P6 becomes positive.
  run.Model.RUN_ITEMS.Cry = Run_Job::Montecarlo;
  // Written again so that the second set-up starts from a negative kind, whatever the first one
  // left.
  P(4, Atom_Slot::Rgb_Kind) = -5.0f;
  Set_Up_Phase();
  EXPECT_EQ(P(4, Atom_Slot::Rgb_Kind), 5.0f);
}

TEST_F(Group_Test, SatellitesAndMoleculeGroups) {
  Cubic_Phase(1, 5);
  // The main group: its angles 0.5 and 0.25 are the ones the satellite takes over below.
  Atom(1, "C1", "C", {0.1f, 0.1f, 0.1f, 1, 1, 1.0f, 0.5f, 0.25f, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0.0f});
  Atom(2, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.5f, 1.0f, 0.3f});
  // The negative kind makes O1 a satellite of the group before it. The final slot, 2.0, names row
  // 2 as its only reference atom, so Ref_Atom becomes {2, 0}.
  Atom(3, "O1", "O", {0, 0, 0, 1, 1, -2.01f, 0, 0, 0, 0, 0, 0, 0, 0, 0.7f, 2.0f});  // one reference atom
  Atom(4, "M1", "C", {0, 0, 0, 1, 1, 4.0f});
  // M2 opens no group of its own despite its kind of 1: the shared prefix M and the number 2 make
  // it the second member of M1's group, hence the two atoms checked below.
  Atom(5, "M2", "C", {0, 0, 0, 1, 1, 1.0f});
  Set_Up_Phase();
  auto& rb = run.Rigid_Bodies;
  const auto& sat = Rbg_Group(rb, 2);
  EXPECT_EQ(sat.Main_Group, 1);
  EXPECT_EQ(sat.Ref_Atom, (std::array<std::int32_t, 2>{2, 0}));
  EXPECT_EQ(sat.Theta, 0.5f);  // the main group's angles
  EXPECT_EQ(sat.Phi, 0.25f);
  // The origin is the position of C2 after placement. Row 2 started at zero, so the main group has
  // to be placed before its satellite.
  EXPECT_EQ(sat.Origin, (Rbg_Vector{P(2, 1), P(2, 2), P(2, 3)}));
  EXPECT_EQ(rb.RBG_COUNT[0], 1);
  // A row number counted from 1: the molecule M starts at the fourth atom.
  EXPECT_EQ(rb.RBG_START[0], 4);
  EXPECT_EQ(rb.RBG_NATOMS[0], 2);
  EXPECT_EQ(rb.RBG_NG_END[0], 3);
  const std::string listing = Listing();
  // A single reference atom is printed twice in the pair.
  EXPECT_NE(listing.find("reference atoms : (C2    ,C2    ) of group Nr  1"), std::string::npos) << listing;
}

TEST_F(Group_Test, EveryPhaseKeepsItsBookkeeping) {
  // Phases 1 and 5 with groups, the phases between without: group numbers go on.
  run.Model.NPHASE = 5;
  Cubic_Phase(1, 2);
  Atom(1, "A1", "C", {0, 0, 0, 1, 1, 1});
  Atom(2, "B1", "C", {0, 0, 0, 1, 1, 4});
  Cubic_Phase(5, 2);
  Atom(3, "C1", "C", {0, 0, 0, 1, 1, 1});
  Atom(4, "D1", "C", {0, 0, 0, 1, 1, 4});
  Set_Up_Phase(1, 0);
  // The phase has two atoms and its rows start after the two of phase 1, hence the offset of 2.
  SET_RBG_GROUPS(run.Model, run.Cycle, run.Messages, run.Rigid_Bodies, 1, 5, 2, 2);
  auto& rb = run.Rigid_Bodies;
  // Phase entries are stored at the phase number less one, so phase 5 is at index 4.
  EXPECT_EQ(rb.RBG_SET_DONE[4], 1);
  EXPECT_EQ(rb.RBG_NG_END[0], 2);
  // Holds the last group number of a phase; phase 5 ends at 4 because its two groups follow groups
  // 1 and 2 of phase 1.
  EXPECT_EQ(rb.RBG_NG_END[4], 4);
  EXPECT_EQ(rb.RBG_COUNT[4], 1);
  EXPECT_EQ(rb.RBG_START[1], 4);  // the second molecule group of the run
  // The group's label is the two-character prefix, padded with a blank, without the atom's number.
  EXPECT_EQ(Rbg_Group(rb, 3).Label, "C ");
}

TEST_F(Group_Test, FatalInputErrors) {
  struct Case {
    // Printed when a case fails, to tell which of them it was.
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and reach the fixture through their
    // argument. Each one spoils the valid model of four atoms in a single respect.
    void (*change)(Group_Test&);
    const char* last;
  } cases[] = {
      {"unknown option", [](Group_Test& t) { t.P(1, Atom_Slot::Rgb_Kind) = 7.0f; }, " abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
      {"prefix", [](Group_Test& t) { t.run.Model.Atom_Data_Set(2).Label = "N2"; }, "  Atoms in a group must have the same label"},
      {"mass", [](Group_Test& t) {
         // The hundredths ask for IPG = 1, which needs a mass for each atom, and the type XX given
         // next has none.
         t.P(1, Atom_Slot::Rgb_Kind) = 1.01f;
         t.run.Model.Atom_Data_Set(2).Typ = "XX";
       }, " Problem with IPG=1 option"},
      {"satellite without main group", [](Group_Test& t) { t.P(3, Atom_Slot::Rgb_Indicator) = 9.0f; },
       " Satellite group without ref. group"},
      {"second reference not an atom", [](Group_Test& t) { t.P(3, Atom_Slot::Rgb_Indicator) = 1.95f; },
       " Satellite group without ref. group"},
      {"satellite before its main group", [](Group_Test& t) {
         // Swaps the labels so that the O group comes first as a satellite whose reference atom,
         // row 3, belongs to the C group behind it. A satellite takes its origin from an atom
         // already placed, so this order is refused.
         t.P(3, Atom_Slot::Rgb_Kind) = -2.02f;
         t.run.Model.Atom_Data_Set(3).Label = "C1";
         t.run.Model.Atom_Data_Set(1).Label = "O1";
         t.run.Model.Atom_Data_Set(2).Label = "O2";
         t.run.Model.Atom_Data_Set(4).Label = "C2";
         t.P(1, Atom_Slot::Rgb_Kind) = -2.02f;
         t.P(1, Atom_Slot::Rgb_Indicator) = 3.0f;
         t.P(3, Atom_Slot::Rgb_Kind) = 1.0f;
       }, "Put Main Group before its satellites"},
      {"label", [](Group_Test& t) { t.run.Model.Atom_Data_Set(2).Label = "C2a"; }, " Wrong label of a rigid-body atom: C2a"},
      {"member first", [](Group_Test& t) { t.run.Model.Atom_Data_Set(1).Label = "C3"; }, " A group must begin with its atom numbered 1"},
      {"TLS beyond the phase parameters", [](Group_Test& t) {
         t.P(1, Atom_Slot::Rgb_Kind) = 5.0f;
         // Each row is labelled T1, and number 1 opens a new group, so 86 more TLS groups are
         // added and their tensors need more phase parameters than there are.
         for (std::int32_t r = 5; r <= 90; ++r) {
           t.run.Model.Atom_Data_Set(r).Label = "T1";
           t.P(r, Atom_Slot::Rgb_Kind) = 5.0f;
         }
         t.run.Model.NATM(1) = 90;
       }, "Dimension out of range with TLS option"},
      {"91 groups", [](Group_Test& t) {
         // Rows 5 to 95 add 91 groups of one atom each to the two already in the model, which
         // passes the limit of 90.
         for (std::int32_t r = 5; r <= 95; ++r) {
           t.run.Model.Atom_Data_Set(r).Label = "G1";
           t.P(r, Atom_Slot::Rgb_Kind) = 1.0f;
         }
         t.run.Model.NATM(1) = 95;
       }, "  Number of groups greater than maximum:  90"},
  };
  for (const auto& c : cases) {
    // A stopped set-up leaves its bookkeeping half filled, so each case starts from an empty
    // state.
    run.Rigid_Bodies = Rigid_Bodies_State_Type{};
    // Also sets the count back to 4, which hides the extra rows that a case with many groups has
    // filled.
    Cubic_Phase(1, 4);
    Atom(1, "C1", "C", {0.1f, 0.1f, 0.1f, 1, 1, 1.0f, 0.5f, 0.25f, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0.0f});
    Atom(2, "C2", "C", {0, 0, 0, 1, 1, 0, 0, 0, 1.5f, 1.0f, 0.3f});
    Atom(3, "O1", "O", {0, 0, 0, 1, 1, -2.01f, 0, 0, 0, 0, 0, 0, 0, 0, 0.7f, 2.0f});
    Atom(4, "O2", "O", {0, 0, 0, 1, 1, 0, 0, 0, 1.2f, 0.5f, 0.5f});
    c.change(*this);
    EXPECT_TRUE(test::Stops([&] { Set_Up_Phase(); }, Message_Line(c.last))) << c.what;
  }
  // The 90th group is accepted.
  run.Rigid_Bodies = Rigid_Bodies_State_Type{};
  Cubic_Phase(1, 90);
  // The same label on each row is enough for separate groups, because an atom numbered 1 begins a
  // new one.
  for (std::int32_t r = 1; r <= 90; ++r) Atom(r, "G1", "C", {0, 0, 0, 1, 1, 1.0f});
  Set_Up_Phase();
  EXPECT_EQ(run.Rigid_Bodies.RBG_NGROUP, 90);
  // The count is passed in directly, one above the limit of 830, so no such rows have to be built.
  EXPECT_TRUE(test::Stops([&] { SET_RBG_GROUPS(run.Model, run.Cycle, run.Messages, run.Rigid_Bodies, 1, 1, 831, 0); },
                          Message_Line(" Number of atoms greater than the maximum:830")));
}

}  // namespace
}  // namespace ks
