// test_simulated_annealing.cpp
// The pieces of the simulated annealing on a small model: the slot tables and the moves
// with their undo, the pair rule of magnetic-domain populations and its refusal, the table
// capacities, the random start of domain populations, the refused settings, the blocks of
// the listings and the two viewer outputs of a cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/annealing_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/main/job_stages.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/global_search/annealing.hpp"
#include "refinement/rigid_bodies/tests/rigid_body_test_support.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Drives the annealing routines directly on phase 1 of a small hand-filled model, without reading
// a control file. Most tests place values and parameter numbers in the model with Code or Domains,
// list the parameters to anneal with Entries, and then call the routine under test. For moves,
// Build_SA_Slot_Tables must run before Shift, because Shift passes on the slot counts and tables
// that the build left in the annealing state. The fixture works on one run record, whose arrays
// are allocated before each test and released after it. Output for the viewers goes to temporary
// files that are read back line by line.
class Annealing_Pieces : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  void SetUp() override {
    // The limits come before the allocation, which takes them as its input. The 40 parameters
    // bound what a test may code or list: the loop below fills NUMPAR up to 40, and the longest
    // entry list has 40 entries.
    run.Limits.MaxPOINT = 200;
    run.Limits.MaxREFLX = 50;
    run.Limits.MaxPARAM = 40;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.CODES_SPLIT = true;
    run.Model.NPHASE = 1;
    run.Model.NATM(1) = 2;
    for (std::int32_t c = 1; c <= 40; ++c) run.Lsq.NUMPAR(c) = 1;
  }
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    (void)orvl::Close_Unit(SA_VIEWER_UNIT);
  }
  /// Codes atom `a` item `q` as parameter `n` with multiplier `m`.
  void Code(std::int32_t a, std::int32_t q, std::int32_t n, float m, float value) {
    // A slot holds value, multiplier and parameter number in that order, while the arguments
    // arrive as number, multiplier, value. A slot with number 0 is used where a test needs only
    // the value.
    Param_Slot_Type& s = run.Model.ATOM_PARAMS(a, q);
    s = {value, m, n};
  }
  void Entries(std::vector<std::int32_t> numbers) {
    // ILI counts from 1 while the vector counts from 0, so entry 1 is numbers[0]. Entry positions
    // and parameter numbers differ: with {3, 7, 9}, entry 2 stands for parameter 7, and results
    // such as SA_SLOT_COUNT follow the entry order.
    run.Model.RUN_ITEMS.Nre = static_cast<std::int32_t>(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) run.Lsq.ILI(static_cast<std::int32_t>(i + 1)) = numbers[i];
  }
  Annealing_State_Type& A() { return run.Rigid_Bodies.Annealing; }
  void Shift(std::int32_t entry, std::int32_t& position, float& delta, bool& changed) {
    // Entry is counted from 1, so its slot count is found at entry - 1. Position, delta and
    // changed are references that the move may alter: position advances past the further slots of
    // the entry, and delta comes back as the shift really applied.
    SHIFT_SA_PARAMETER(run.Model, run.Messages, 1, 1, entry, position, A().SA_SLOT_COUNT[static_cast<std::size_t>(entry - 1)],
                       A().SA_ATOM_SLOTS, A().SA_PHASE_SLOTS, A().SA_DOMAIN_SLOTS, delta, changed);
  }
  /// A domain record of `n` domains with populations `p` (column 1).
  Magdom_Record_Type& Domains(const std::vector<float>& p) {
    run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
    Magdom_Record_Type& d = run.Model.MAGDOM_PARAMS(1);
    // The record is reset first, so that numbers, codes and populations of an earlier use cannot
    // remain behind the domains set here.
    d = Magdom_Record_Type{};
    d.N_Domains = static_cast<std::int32_t>(p.size());
    for (std::size_t j = 0; j < p.size(); ++j) d.Population[0][j] = p[j];
    return d;
  }
  /// Phase 1 as a magnetic phase of kind `jbt` in `group` with one propagation vector k
  /// along axis `axis` and a cubic-angled cell, its first atom the magnetic atom `label`.
  Atom_Data_Type& Magnetic_Phase(const char* group, std::int32_t jbt, std::int32_t axis, const std::string& label,
                                 const std::string& species) {
    Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
    orvl::Set_SpaceGroup(group, ph.Space_Group);
    ph.Items.Jbt = Kind_Of(jbt);
    ph.Items.Nvk = 1;
    ph.Cell.Cell_Len = {5.0f, 5.0f, 5.0f};
    ph.Cell.Cell_Ang = {90.0f, 90.0f, 90.0f};
    run.Model.KVEC_PARAMS(1, 1, axis).Value = 0.5f;
    Atom_Data_Type& a = run.Model.Atom_Data_Set(1);
    a.Label = label;
    a.Typ = species;
    a.Items.N_t = 1;
    return a;
  }
  /// The frame-file lines that `calls` magnetic blocks of phase 1 give.
  std::vector<std::string> Frame_Lines(int calls) {
    // The process number in the name keeps test programs running at the same time apart. The unit
    // is closed before the file is read, so that buffered lines have reached it.
    const fs::path file = fs::temp_directory_path() / ("ks_snl_" + std::to_string(::getpid()) + ".snl");
    EXPECT_EQ(orvl::Open_Unit(SA_FRAME_UNIT, file.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
    for (int k = 0; k < calls; ++k) WRITE_SA_MAG_STRUCTURE(run.Model, run.Rigid_Bodies, 1, 0, SA_FRAME_UNIT);
    (void)orvl::Close_Unit(SA_FRAME_UNIT);
    std::vector<std::string> l = Lines_Of(file);
    fs::remove(file);
    return l;
  }
  std::vector<std::string> Lines_Of(const fs::path& p) {
    std::vector<std::string> v;
    std::istringstream in(test::Text_Of(p));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

TEST_F(Annealing_Pieces, SharedParameterMovesEverySlotAndTheUndoRestoresThem) {
  Code(1, 1, 7, 1.0f, 0.25f);
  Code(2, 1, 7, -1.0f, 0.75f);
  Code(2, 3, 7, 0.5f, 0.10f);
  // Entries 1, 2 and 3 are parameters 3, 7 and 9, with one, three and no slots.
  Entries({3, 7, 9});  // 9 codes nothing of the phase
  Code(1, 4, 3, 1.0f, 1.0f);
  Build_SA_Slot_Tables(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, 1, 1, 0, 2);
  EXPECT_EQ(A().SA_SLOT_COUNT, (std::vector<std::int32_t>{1, 3, 0}));
  // A slot is packed as 69 times the atom plus the item, so atom 1 item 1 is 70 and atom 2 item 3
  // is 141. The first slot of an entry sits at its own index, here 1 for entry 2.
  EXPECT_EQ(A().SA_ATOM_SLOTS[1], 69 * 1 + 1);
  EXPECT_EQ(A().SA_ATOM_SLOTS[3], 69 * 2 + 1);  // further slots from position Nre + 1
  EXPECT_EQ(A().SA_ATOM_SLOTS[4], 69 * 2 + 3);
  // Positions count from 1, so the further slots of the three entries begin at 4, which is index 3
  // of the table. Entry 1 has a single slot and leaves the position at 4; entry 2 has two further
  // slots and moves it to 6.
  std::int32_t position = 4;
  float delta = 0.0f;
  bool changed = true;
  Shift(1, position, delta, changed);
  EXPECT_EQ(position, 4);
  delta = 0.1f;
  const std::int32_t start = position;
  Shift(2, position, delta, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(position, 6);
  // Each slot moves by its multiplier times the shift of 0.1: 0.25 + 0.1, 0.75 - 0.1 and 0.10 +
  // 0.5 * 0.1.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, 0.35f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, 1).Value, 0.65f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, 3).Value, 0.15f);
  float back = -delta;
  // The undo is the same move with the opposite shift. It must start from the position held before
  // the move, since the position has already advanced beyond the further slots of this entry.
  std::int32_t again = start;
  Shift(2, again, back, changed);
  EXPECT_NEAR(run.Model.ATOM_PARAMS(1, 1).Value, 0.25f, 1e-6f);
  EXPECT_NEAR(run.Model.ATOM_PARAMS(2, 1).Value, 0.75f, 1e-6f);
  EXPECT_NEAR(run.Model.ATOM_PARAMS(2, 3).Value, 0.10f, 1e-6f);
  // The entry of no slot changes nothing.
  delta = 0.3f;
  Shift(3, position, delta, changed);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, 0.25f);
}

TEST_F(Annealing_Pieces, ConfigurationIsReadAppliedAndPropagated) {
  Code(1, 1, 7, 1.0f, 0.25f);
  Code(2, 2, 7, -1.0f, 0.75f);
  Code(2, 4, 8, 1.0f, 0.5f);
  run.Model.PHASE_PARAMS(1, 5, 1) = {2.0f, 1.0f, 9};
  Entries({8, 7, 9});
  // The configuration follows the entry order 8, 7, 9 and not the parameter numbers. Parameter 7
  // has two slots and is represented by the value of the first, 0.25, not by 0.75.
  EXPECT_EQ(Read_SA_Configuration(run.Model, run.Lsq, 1, 1, 0, 2), (std::vector<float>{0.5f, 0.25f, 2.0f}));
  const std::vector<float> x{0.6f, 0.30f, 3.0f};
  Apply_SA_Configuration(run.Model, run.Lsq, 1, 1, 0, 2, x);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, 0.30f);
  // The second slot of parameter 7 receives the change of the first through its multiplier: 0.75 -
  // (0.30 - 0.25) = 0.70. The new value itself is not copied into it.
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, 2).Value, 0.70f);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(2, 4).Value, 0.6f);
  EXPECT_FLOAT_EQ(run.Model.PHASE_PARAMS(1, 5, 1).Value, 3.0f);
  Build_SA_Slot_Tables(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, 1, 1, 0, 2);
  // The sign of a count tells the kind of slot: parameter 7 has two atom slots, while parameter 9,
  // coded on a profile slot, is counted as -1. The profile table then holds the slot number 5 at
  // the index of the entry.
  EXPECT_EQ(A().SA_SLOT_COUNT, (std::vector<std::int32_t>{1, 2, -1}));
  EXPECT_EQ(A().SA_PHASE_SLOTS[2], 5);
}

TEST_F(Annealing_Pieces, DomainPairHalvesTheShiftUntilThePartnerFits) {
  Magdom_Record_Type& d = Domains({0.95f, 0.05f});
  d.Number[0][0] = 5.0f;
  d.Code[0][0] = 51.0f;  // code word: parameter 5, multiplier 1
  Entries({5});
  Build_SA_Slot_Tables(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, 1, 1, 0, 2);
  EXPECT_EQ(A().SA_SLOT_COUNT[0], -1);
  EXPECT_EQ(A().SA_DOMAIN_SLOTS[0], 1);
  std::int32_t position = 2;
  float delta = 0.2f;
  bool changed = false;
  Shift(1, position, delta, changed);
  EXPECT_TRUE(changed);
  // The partner must lose what the first domain gains. A shift of 0.2 would leave it at -0.15 and
  // 0.1 at -0.05; after the second halving, 0.05 brings it to exactly 0, which is allowed. The
  // halved shift is handed back, so a caller that undoes the move can reverse the amount applied.
  EXPECT_FLOAT_EQ(delta, 0.05f);
  EXPECT_NEAR(d.Population[0][1], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(d.Population[0][0], 1.0f);
  // A partner outside [0, 1] would halve forever: the run stops naming the phase.
  d.Population[0][1] = 1.5f;
  delta = 0.1f;
  try {
    Shift(1, position, delta, changed);
    ADD_FAILURE() << "no stop";
  } catch (const Fatal_Error& e) {
    EXPECT_NE(std::string(e.what()).find("phase 1 is   1.5000, outside [0, 1]"), std::string::npos) << e.what();
  }
}

TEST_F(Annealing_Pieces, RandomStartNormalisesTheDomainPopulations) {
  Magdom_Record_Type& d = Domains({0.2f, 0.2f, 0.6f});
  d.Number[0][0] = 5.0f;
  d.Number[0][1] = 6.0f;
  Entries({5, 6, 7});
  run.Lsq.VX(1) = run.Lsq.VX(2) = 1.0f;
  // The limits are set under the parameter numbers 5, 6 and 7, not under the entry positions 1 to
  // 3.
  for (std::int32_t c : {5, 6, 7}) run.Lsq.VLIM1(c) = 0.0f, run.Lsq.VLIM2(c) = 1.0f;
  Code(1, 1, 7, 1.0f, 0.0f);
  SET_RANDOM_SEED(std::vector<std::int32_t>{17});
  const std::vector<float> x = Random_SA_Configuration(run.Model, run.Lsq, 1, 1, 0, 2);
  EXPECT_NEAR(d.Population[0][0] + d.Population[0][1] + d.Population[0][2], 1.0f, 1e-6f);
  // The configuration returned must hold the populations after they were normalised. With the raw
  // draws in it, it would disagree with the model.
  EXPECT_FLOAT_EQ(x[0], d.Population[0][0]);
  EXPECT_FLOAT_EQ(x[1], d.Population[0][1]);
  EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(1, 1).Value, x[2]);
  EXPECT_GE(x[2], 0.0f);
  EXPECT_LE(x[2], 1.0f);
  // The same seed draws the same start.
  SET_RANDOM_SEED(std::vector<std::int32_t>{17});
  // The model now holds the values left by the first draw instead of the original ones, so exact
  // equality also requires that the earlier values have no influence on the result.
  EXPECT_EQ(Random_SA_Configuration(run.Model, run.Lsq, 1, 1, 0, 2), x);
}

TEST_F(Annealing_Pieces, SlotsBeyondTheTablesStopTheRunNamingThePhase) {
  run.Model.NATM(1) = 40;
  // Forty atoms with 68 coded items each give the 2720 slots, above the 2490 that the table takes.
  // All of them belong to one parameter, so the limit concerns slots and not the number of
  // parameters.
  for (std::int32_t a = 1; a <= 40; ++a)
    for (std::int32_t q = 1; q <= NAT_P; ++q) Code(a, q, 7, 1.0f, 0.0f);  // 2720 slots
  Entries({7});
  try {
    Build_SA_Slot_Tables(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, 1, 1, 0, 40);
    ADD_FAILURE() << "no stop";
  } catch (const Fatal_Error& e) {
    EXPECT_EQ(std::string(e.what()),
              " => The annealing parameters of phase 1 code more atom slots than the 2490 that the annealing can move");
  }
  // 830 profile slots at most.
  run.Model.NATM(1) = 0;
  // With no atoms in the phase, the codes left on the atoms from the first part are not counted,
  // so the 900 profile slots are what meets a limit.
  for (std::int32_t q = 1; q <= 900; ++q) run.Model.PHASE_PARAMS(1, q, 1) = {0.0f, 1.0f, 7};
  try {
    Build_SA_Slot_Tables(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, 1, 1, 0, 0);
    ADD_FAILURE() << "no stop";
  } catch (const Fatal_Error& e) {
    EXPECT_NE(std::string(e.what()).find("code more profile slots than the 830"), std::string::npos) << e.what();
  }
}

TEST_F(Annealing_Pieces, SettingsWithoutCyclesForTheAveragesAreRefused) {
  Entries({7});
  run.Model.RUN_ITEMS.NumTemps = 5;
  struct Case {
    std::int32_t ncyclm, numthcyc;
    bool refused;
  };
  // The cycles must be strictly more than the thermalisation cycles: 10 against 10 is refused as
  // well as 3 against 8, since no cycle would be left to average over.
  for (const Case c : {Case{10, 10, true}, Case{3, 8, true}, Case{0, 0, true}}) {
    run.Model.RUN_ITEMS.NCyclM = c.ncyclm;
    run.Model.RUN_ITEMS.NumThCyc = c.numthcyc;
    try {
      SIMULATED_ANNEALING(run, 1, 1);
      ADD_FAILURE() << c.ncyclm;
    } catch (const Fatal_Error& e) {
      EXPECT_NE(std::string(e.what()).find("must exceed the thermalisation cycles"), std::string::npos) << e.what();
    }
  }
  // The refusal leaves no log unit connected.
  EXPECT_FALSE(orvl::Unit_Is_Connected(SA_LOG_UNIT));
}

TEST_F(Annealing_Pieces, ListingBlocksHoldEightEntriesEach) {
  std::vector<std::int32_t> n;
  for (std::int32_t i = 1; i <= 16; ++i) n.push_back(i);
  Entries(n);
  for (std::int32_t i = 1; i <= 16; ++i) run.Lsq.NAMPAR(i).Set("Par_" + std::to_string(i) + "_longname");
  std::vector<float> x(16, 0.5f);
  std::vector<std::string> l = SA_Block_Lines(run.Model, run.Lsq, {x, x});
  // A block has a line of names, a line of parameter numbers and one line per configuration.
  // Sixteen entries make two blocks, and two configurations make four lines in each, hence 8.
  // Names are cut to eight characters to fit their columns.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0].substr(0, 20), "   Par_1_lo Par_2_lo");
  EXPECT_EQ(l[1].substr(0, 20), "          1        2");
  EXPECT_EQ(l[2].substr(0, 20), "     0.5000   0.5000");
  // The second block starts at index 4 with its names, so index 5 is its number line, beginning
  // with parameter 9.
  EXPECT_EQ(l[5].substr(0, 11), "          9");
  Entries(std::vector<std::int32_t>(40, 1));
  run.Model.RUN_ITEMS.Nre = 40;
  l = SA_Block_Lines(run.Model, run.Lsq, {std::vector<float>(40, 1.0f)});
  EXPECT_EQ(l.size(), 15u);  // five blocks of three lines
}

TEST_F(Annealing_Pieces, ModeStructureForTheViewer) {
  Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  orvl::Set_SpaceGroup("P n m a", ph.Space_Group);
  for (std::int32_t k = 0; k < 6; ++k)
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell[static_cast<std::size_t>(k)] = k < 3 ? 5.0f + k : 90.0f;
  run.Model.Atom_Data_Set(1).Label = "Pb";
  run.Model.Atom_Data_Set(1).Remark = "#Lead Color RED    BOND Pb O1 0 3.0";
  run.Model.Atom_Data_Set(2).Label = "O1";
  run.Model.Atom_Data_Set(2).Remark = "#Oxygen COLOR RED BRIGHT";
  Code(1, 1, 0, 0.0f, 0.1875f);
  Code(1, 2, 0, 0.0f, 0.25f);
  Code(1, 3, 0, 0.0f, 0.1671f);
  Code(2, 1, 0, 0.0f, 0.9f);
  const fs::path file = fs::temp_directory_path() / ("ks_simann_" + std::to_string(::getpid()) + ".vtl");
  ASSERT_EQ(orvl::Open_Unit(SA_VIEWER_UNIT, file.string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write), 0);
  WRITE_SA_MODE_STRUCTURE(run.Model, 1);
  (void)orvl::Close_Unit(SA_VIEWER_UNIT);
  const std::vector<std::string> l = Lines_Of(file);
  fs::remove(file);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "!Title: Current Structure output by Simulated Annealing");
  EXPECT_EQ(l[1], orvl::Pad_Text("SPACEG P n m a", 80));
  EXPECT_EQ(l[2], orvl::Pad_Text("CELL      5.00000     6.00000     7.00000      90.000      90.000      90.000", 80));
  // The hash sign of the remark is dropped, the text before the colour name is kept, and RED
  // becomes its red, green, blue and opacity values.
  EXPECT_EQ(l[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  EXPECT_EQ(l[4], "Atom Pb          0.18750     0.25000     0.16710  Lead Color  1.00 0.00 0.00 1.00");
  // RED followed by another word within nine characters is no colour name.
  EXPECT_EQ(l[5], "Atom O1          0.90000     0.00000     0.00000  Oxygen COLOR RED BRIGHT");
  const std::string remark = run.Model.Atom_Data_Set(1).Remark;
  // The bond line is cut from the remark after padding it to 80 characters, so the trailing blanks
  // expected here depend on where BOND starts.
  EXPECT_EQ(l[6], orvl::Pad_Text(remark, 80).substr(remark.find("BOND")));
}

TEST_F(Annealing_Pieces, MagneticStructureFrames) {
  Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
  Atom_Data_Type& a = Magnetic_Phase("P -1", 1, 1, "Fe1", "MFE3");
  ph.Items.Cen = 1;
  run.Model.NATM(1) = 2;
  a.Items.Mag = 1;
  run.Model.Atom_Data_Set(2).Items.N_t = 0;  // not listed
  Code(1, 1, 0, 0.0f, -0.2f);
  Code(1, 2, 0, 0.0f, 0.1f);
  Code(1, 3, 0, 0.0f, 0.999995f);
  Code(1, 6, 0, 0.0f, 1.0f);
  Code(1, 7, 0, 0.0f, 0.5f);
  Code(1, 8, 0, 0.0f, 2.0f);
  Code(1, 12, 0, 0.0f, 0.1f);
  ph.Operator_Matrices[0][0][0].I = 1;
  ph.Operator_Matrices[0][1][0].I = -3;  // -(-x, y, -z) on the moment of the second image
  ph.Operator_Matrices[1][1][0].R = 0.25f;
  const std::vector<std::string> l = Frame_Lines(2);
  // The header of three lines, MULT and two SYMM, is written once, although the block is written
  // twice. Each frame has five lines: the count and a pair of ATOM and Sk_j lines for each of the
  // two images.
  ASSERT_EQ(l.size(), 3u + 2u * 5u);
  EXPECT_EQ(l[0], "MULT   2  2");
  EXPECT_EQ(l[1].substr(0, 10), "SYMM x,y,z");
  EXPECT_EQ(l[3], "     2");
  // x = -0.2 is written at 0.8 (phase + kx = 0.1 + 0.5); z = 0.999995 at -0.000005 (phase - 0).
  EXPECT_EQ(l[4], "ATOM Fe1         0.80000     0.10000    -0.00001     MFE3");
  EXPECT_EQ(l[5], "Sk_j           1.00000     0.50000     2.00000     0.00000     0.00000     0.00000  0.60000");
  // The inverted image (shift 1 along x and y: phase + kx) takes -(-x, y, -z) on the moment
  // and the operator's phase 0.25.
  EXPECT_EQ(l[6].substr(0, 44), "ATOM Fe1         0.20000     0.90000     0.0");
  // The phase is 0.60 from the first image, plus 0.25 from the operator, plus 0.5 for the shift
  // along x. The moment (1, 0.5, 2) turns into (1, -0.5, 2).
  EXPECT_EQ(l[7], "Sk_j           1.00000    -0.50000     2.00000     0.00000     0.00000     0.00000  1.35000");
  // The second frame repeats the block, with the same phases.
  EXPECT_EQ(l[9], l[4]);
  // Bringing a position into the cell must not change the stored atom or its phase; otherwise the
  // phase would grow from frame to frame.
  EXPECT_EQ(l[10], l[5]);
}


/// The numbers of a line after its leading keyword.
std::vector<double> Numbers_Of(const std::string& line) {
  // The five characters skipped are the keyword Sk_j and its blank. Reading stops at the first
  // word that is not a number, so an ATOM line, which continues with a label, would give nothing.
  std::istringstream in(line.substr(5));
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

TEST_F(Annealing_Pieces, ConicalPhaseGivesTheAxialPartFirst) {
  Magnetic_Phase("P 2", 5, 3, "Mn", "MMN2");
  run.Model.NATM(1) = 1;
  // The first element is a filler, so that the index equals the item number; the loop starts at 1.
  const float v[13] = {0, 0.25f, 0.5f, 0.1f, 0, 0, 2.0f, 60.0f, 0.1f, 0.0f, 0.0f, 0, 0.05f};
  for (std::int32_t q = 1; q <= 12; ++q) Code(1, q, 0, 0.0f, v[q]);
  const std::vector<std::string> l = Frame_Lines(1);
  // Header of the two operators, the count, then one position whatever the operators.
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[3], "     2");
  EXPECT_EQ(l[4], "ATOM Mn          0.25000     0.50000     0.10000     MMN2");
  // Irf 0 in the first pattern: the axial part m cos(60) along the cone axis c, no phase.
  const std::vector<double> f = Numbers_Of(l[5]), m = Numbers_Of(l[6]);
  // The axial part is 2 cos(60) = 1 along c. The last number of the rotating part is its phase:
  // 0.1 + 0.05 - 0.5 * 0.1 = 0.1, with 0.5 as the component of k along c and 0.1 as z.
  const std::vector<double> axial{0, 0, 1, 0, 0, 0, 0}, rotating{-2, 0, 0, 0, -2, 0, 0.1};
  ASSERT_EQ(f.size(), 7u);
  ASSERT_EQ(m.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_NEAR(f[k], axial[k], 1e-5) << k;
    EXPECT_NEAR(m[k], rotating[k], 1e-5) << k;  // phase 0.1 + 0.05 - kz z
  }
}

}  // namespace
}  // namespace ks
