// The bundled examples of examples/: every control file and data file reads, and the
// pattern that tools/examples/make_examples.py computed with cctbx is what the program's
// own reflection enumeration, structure factors, geometric factor and peak shape give for
// the true model, so that a refinement of an example can reach the generator's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/pattern_input/pattern_input.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// ----------------------------------------------------------------------------
// The examples and the generator's pinned values
// ----------------------------------------------------------------------------

struct Example {
  // Name is both the folder under examples/ and the prefix of the reference files in the test
  // data; Job is the base name of the .pcr and .dat files inside that folder.
  std::string Name, Job;
  bool Xray;
  std::int32_t Ins;              // data layout
  std::vector<std::int32_t> Atoms;  // atoms of each phase
  // Runs parallel to Atoms: entry ip - 1 belongs to phase ip, and the size of Atoms is the
  // expected number of phases. In the second example phase 1 has 2 atoms in group 167 and phase 2
  // has 1 atom in group 227.
  std::vector<std::int32_t> Group_Number;
  std::int32_t Refined;          // parameters of the control file
  // Counts both end points of the scan: (120 - 10) / 0.04 = 2750 steps give 2751 points, and (130
  // - 10) / 0.05 = 2400 steps give 2401.
  std::int32_t Points;
  float Thmin, Step, Thmax;
};

const std::vector<Example>& Examples() {
  static const std::vector<Example> list = {
      {"pbso4_xray", "pbso4", true, 10, {5}, {62}, 30, 2751, 10.0f, 0.04f, 120.0f},
      {"corundum_silicon_neutron", "al2o3_si", false, 0, {2, 1}, {167, 227}, 24, 2401, 10.0f, 0.05f, 130.0f},
  };
  return list;
}

struct Ref_Atom {
  std::string Label, Typ;
  float Xyz[3], Biso, Occ, Betas[6];
  std::int32_t N_t;
};
// H is the canonical member of its family, chosen as Canonical() chooses it, because the tests
// find a reflection by an exact match of the triple.
struct Ref_Refl {
  orvl::Hkl_Vector H;
  std::int32_t Mult;
  double D, Two_Theta, F2;
};
struct Ref_Phase {
  std::string Name, Group;
  float Cell[6];
  std::vector<Ref_Atom> Atoms;
  std::vector<Ref_Refl> Refl;
};
// A key that is absent from the file leaves the default here. D_Min has to be given, since the
// enumeration test divides the cell edges by it.
struct Reference {
  bool Xray = true;
  double Lambda = 0.0, D_Min = 0.0;
  std::vector<Ref_Phase> Phases;
};

// Parses a text file in which the first word of a line says what follows. A phase line opens a new
// entry, and the group, cell, atom and refl lines go to the latest one, so they must come after
// it. Lines with another first word, and blank lines, fall through all branches and are ignored. A
// file that cannot be opened is recorded as a test failure, but an empty Reference is still
// returned.
Reference Read_Reference(const std::string& name) {
  std::ifstream in(fs::path(ORVL_TEST_DATA) / (name + "_reflections.txt"));
  EXPECT_TRUE(in.good()) << name;
  Reference r;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "radiation") {
      std::string v;
      w >> v;
      r.Xray = v == "xray";
    } else if (key == "lambda") {
      w >> r.Lambda;
    } else if (key == "d_min") {
      w >> r.D_Min;
    } else if (key == "phase") {
      r.Phases.emplace_back();
      w >> r.Phases.back().Name;
    } else if (key == "group") {
      // The symbol is taken as the rest of the line, because it may contain blanks and a plain
      // extraction would stop at the first one; std::ws drops the blank after the key.
      std::getline(w >> std::ws, r.Phases.back().Group);
    } else if (key == "cell") {
      for (float& c : r.Phases.back().Cell) w >> c;
    } else if (key == "atom") {
      Ref_Atom a;
      w >> a.Label >> a.Typ >> a.Xyz[0] >> a.Xyz[1] >> a.Xyz[2] >> a.Biso >> a.Occ;
      for (float& b : a.Betas) w >> b;
      w >> a.N_t;
      r.Phases.back().Atoms.push_back(a);
    } else if (key == "refl") {
      Ref_Refl f;
      w >> f.H[0] >> f.H[1] >> f.H[2] >> f.Mult >> f.D >> f.Two_Theta >> f.F2;
      r.Phases.back().Refl.push_back(f);
    }
  }
  return r;
}

/// The noise-free pattern of the generator: 2theta, background, Bragg part.
std::vector<std::array<double, 3>> Read_Profile(const std::string& name) {
  std::ifstream in(fs::path(ORVL_TEST_DATA) / (name + "_profile.txt"));
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::array<double, 3>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::array<double, 3> r{};
    w >> r[0] >> r[1] >> r[2];
    rows.push_back(r);
  }
  return rows;
}

fs::path Example_Dir(const Example& ex) { return fs::path(ORVL_SOURCE_DIR) / "examples" / ex.Name; }

// ----------------------------------------------------------------------------
// The program's side
// ----------------------------------------------------------------------------

/// Each test runs in a fresh folder with the listing open, as a run has it.
class Examples_Test : public ::testing::Test {
 protected:
  // The tests read results through this reference, while the static helpers below call Test_Run()
  // themselves. Both must name the same object, or the tests would not see what Read_Control
  // stored.
  Run_Type& run = test::Test_Run();
  fs::path old_cwd, dir;
  void SetUp() override {
    old_cwd = fs::current_path();
    // The process id and the test name together keep tests that run at the same time in separate
    // processes out of each other's folder.
    dir = fs::temp_directory_path() / ("ks_examples_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The helpers use bare names such as job + ".pcr", which resolve against the current folder,
    // so this change has to come before any of them is called.
    fs::current_path(dir);
    // The tables are filled before the test body, so they are in place when a control file is read
    // or Our_Phase::Build asks for scattering factors.
    orvl::Set_Xray_Form_Table();
    orvl::Set_Anomalous_Scattering_Table();
    orvl::Set_Chem_Info();
    // A fatal failure here makes the framework skip the test body but still call TearDown, so the
    // folder is removed in that case too.
    ASSERT_EQ(orvl::Open_Unit(7, (dir / "run.out").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }
  void TearDown() override {
    // Units are closed first because their files lie in the folder about to be deleted, and the
    // old working folder is restored before the deletion so that the process is not left in a
    // folder that no longer exists.
    orvl::Close_All_Units();
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }

  /// Reads the control file `pcr` as job `job`, its data file being `job`.dat.
  static void Read_Control(const fs::path& pcr, const std::string& job) {
    // Copying under the job name gives the starting and the true control file the same local name.
    // Overwriting is allowed so that one test may read several files in turn.
    fs::copy_file(pcr, job + ".pcr", fs::copy_options::overwrite_existing);
    ks::test::Test_Run().Model.JOB_CODE = job;
    ks::test::Test_Run().Read.CONSOLE_PROMPT = false;
    // The data file name and its extension are kept apart, and the extension carries the dot. Both
    // are set before the control file is read.
    ks::test::Test_Run().Model.Pattern_Data_Set(1).Data_File = job;
    ks::test::Test_Run().Model.Pattern_Data_Set(1).Data_File_Ext = ".dat";
    // A failed assertion leaves just this function, not the test that called it; hence the status
    // check after the call.
    ASSERT_EQ(orvl::Open_Unit(1, job + ".pcr", orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    READ_CONTROL_FILE(ks::test::Test_Run());
    orvl::Close_Unit(1);
  }
  static std::string Messages() {
    std::string s;
    for (const auto& l : ks::test::Test_Run().Read.LINE_READ_MESSAGES.Line) s += l + "\n";
    return s;
  }
  /// Reads the control file of the true model of `ex`, which must read without error.
  static void Read_True(const Example& ex) {
    // The true model comes from the test data and is named after the example, but it is read under
    // the example's job name.
    Read_Control(fs::path(ORVL_TEST_DATA) / (ex.Name + "_true.pcr"), ex.Job);
    ASSERT_EQ(ks::test::Test_Run().Read.LINE_READ_STATUS, 0) << Messages();
  }
  /// Every case compared agreed; the counts go to the test's output.
  static void Expect_All_Agree(const char* what, int agreed, int compared) {
    EXPECT_EQ(agreed, compared);
    std::printf("%s agreeing with the generator: %d of %d\n", what, agreed, compared);
  }
};

/// The species slots and structure-factor description of a phase, from the generator's
/// true atoms or from the store.
struct Our_Phase {
  orvl::Space_Group_Type Group;
  orvl::Cell_Type Cell;
  Species_Slots_Type Slots;
  std::vector<Sf_Atom_Type> Atoms;
  Crystal_Phase_Type Phase;
  Crystal_Sf_Work_Type Work;

  // Atoms must be filled before this call, because the scattering factor set-up and the phase
  // description both take them from there. F2 may be called only after it. The order inside
  // matters as well: the symmetry and the slots have to exist before Phase refers to them.
  void Build(const std::string& symbol, const float (&cell)[6], bool xray) {
    orvl::Set_SpaceGroup(symbol, Group);
    EXPECT_FALSE(orvl::Symmetry_Error()) << symbol;
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, Cell);
    // Column 3 of the dispersion table is the Cu anode's; neutrons have no column.
    Set_Scatt_Factors((ks::test::Test_Run()).Messages, Slots, Atoms, Kind_Of(0), false, 0, 3, xray ? 0 : 1);
    Set_Phase_Symmetry(Phase, Group);
    // Phase points at a member of this same object, so a built Our_Phase must stay where it is: a
    // copy's Phase would still point at the Slots of the source.
    Phase.Slots = &Slots;
    Phase.Atoms = Atoms;
  }
  double F2(const orvl::Hkl_Vector& h) {
    const std::array<float, 3> hr{float(h[0]), float(h[1]), float(h[2])};
    // This is sin(theta)/lambda, that is 1/(2d), and the structure factor takes its square. For d
    // = 2 it is 0.25, and 0.0625 is passed on.
    const float s = orvl::Hkl_Sinth_Lambda(h, Cell);
    Sf_Reflection_Type refl;
    return Crystal_Structure_Factor(Phase, hr, s * s, false, refl, {}, Work);
  }
};

// P counts from 1: coordinates in 1 to 3, Biso in 4, occupancy in 5 and the six betas in 13 to 18.
// The same layout is relied on by the pattern test, which copies the stored atom parameters into P
// slot by slot, so a change of slots has to be made here too.
Sf_Atom_Type Atom_Of(const Ref_Atom& a) {
  Sf_Atom_Type s;
  s.Label = a.Label;
  s.Typ = a.Typ;
  s.N_t = a.N_t;
  for (int i = 0; i < 3; ++i) s.P(1 + i) = a.Xyz[i];
  s.P(4) = a.Biso;
  s.P(5) = a.Occ;
  for (int i = 0; i < 6; ++i) s.P(13 + i) = a.Betas[i];
  return s;
}

/// The largest of the equivalents of h and of their opposites, compared as triples (the
/// generator names each reflection so).
orvl::Hkl_Vector Canonical(const orvl::Hkl_Vector& h, const orvl::Space_Group_Type& g) {
  std::vector<orvl::Hkl_Vector> eq;
  std::int32_t n = 0;
  orvl::Hkl_Equiv_List(h, g, true, n, eq);
  // Starting from h itself gives a defined result even if the list of equivalents is empty.
  orvl::Hkl_Vector best = h;
  // Arrays compare element by element from the left, so (1,1,0) ranks above (1,0,5). With the
  // opposites included, the pair (-1,0,2) and (1,0,-2) yields (1,0,-2).
  auto key = [](const orvl::Hkl_Vector& v) { return std::array<std::int32_t, 3>{v[0], v[1], v[2]}; };
  for (std::int32_t i = 0; i < n; ++i)
    for (const auto& c : {eq[static_cast<std::size_t>(i)],
                          orvl::Hkl_Vector{-eq[static_cast<std::size_t>(i)][0], -eq[static_cast<std::size_t>(i)][1],
                                           -eq[static_cast<std::size_t>(i)][2]}})
      if (key(c) > key(best)) best = c;
  return best;
}

// ----------------------------------------------------------------------------
// Tests
// ----------------------------------------------------------------------------

TEST_F(Examples_Test, ControlAndDataFilesOfEveryExampleRead) {
  for (const auto& ex : Examples()) {
    SCOPED_TRACE(ex.Name);
    const Reference ref = Read_Reference(ex.Name);
    fs::copy_file(Example_Dir(ex) / (ex.Job + ".dat"), ex.Job + ".dat", fs::copy_options::overwrite_existing);
    Read_Control(Example_Dir(ex) / (ex.Job + ".pcr"), ex.Job);
    ASSERT_EQ(run.Read.LINE_READ_STATUS, 0) << Messages();
    EXPECT_EQ(run.Model.NPATTERNS, 1);
    // Fatal, because the loop over phases below indexes the expected values with the phase number.
    ASSERT_EQ(run.Model.NPHASE, static_cast<std::int32_t>(ex.Atoms.size()));
    EXPECT_EQ(run.Model.NPAR_REFINED, ex.Refined);
    const Pattern_Items_Type& p = run.Model.Pattern_Data_Set(1).Items;
    EXPECT_EQ(p.Job, ex.Xray ? Data_Job::X_Rays : Data_Job::Neutrons);
    EXPECT_EQ(p.Npr, Shape_Of(5));
    EXPECT_EQ(p.Nba, 0);
    EXPECT_EQ(Code_Number(p.Ins), ex.Ins);
    EXPECT_FLOAT_EQ(p.Lambda1, static_cast<float>(ref.Lambda));
    EXPECT_FLOAT_EQ(p.Lambda_Weight[1], ex.Xray ? 0.5f : 0.0f);
    EXPECT_FLOAT_EQ(p.Cthm, ex.Xray ? 0.8f : 0.0f);
    // The peak cut-off in units of the peak width; the pattern test stops each peak at this same
    // stored value.
    EXPECT_FLOAT_EQ(p.Wdt, 20.0f);
    EXPECT_FLOAT_EQ(p.Thmin, ex.Thmin);
    EXPECT_FLOAT_EQ(p.Step, ex.Step);
    EXPECT_FLOAT_EQ(p.Thmax, ex.Thmax);
    // zero shift and the first four background terms are refined first
    EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Code, 11.0f);
    // For k = 0 to 3 the expected codes are 21, 31, 41 and 51, following the 11 of the zero shift.
    // The fifth term must have code 0.
    for (std::int32_t k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_First + k, 1).Code, 10.0f * (2 + k) + 1.0f);
    EXPECT_FLOAT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_First + 4, 1).Code, 0.0f);
    // Atoms of all phases share one numbering that is not restarted: in the second example atoms 1
    // and 2 belong to phase 1 and atom 3 to phase 2.
    std::int32_t atom = 0;
    for (std::int32_t ip = 1; ip <= run.Model.NPHASE; ++ip) {
      const Ref_Phase& rp = ref.Phases[static_cast<std::size_t>(ip - 1)];
      const Phase_Data_Type& ph = run.Model.Phase_Data_Set(ip);
      EXPECT_EQ(ph.Name, rp.Name);
      EXPECT_EQ(ph.Space_Group.Number, ex.Group_Number[static_cast<std::size_t>(ip - 1)]);
      ASSERT_EQ(run.Model.NATM(ip), ex.Atoms[static_cast<std::size_t>(ip - 1)]);
      EXPECT_EQ(run.Model.Phase_Pattern_Data(ip, 1).Items.Npr, Shape_Of(5));
      EXPECT_GT(run.Model.PHASE_PARAMS(ip, Phase_Slot::Scale, 1).Code, 10.0f);
      // the starting cell is near the true one, not equal to it
      const auto& cell = run.Model.Phase_Pattern_Data(ip, 1).Pattern_Cell;
      EXPECT_NEAR(cell[0], rp.Cell[0], 0.01f);
      EXPECT_NE(cell[0], rp.Cell[0]);
      for (const Ref_Atom& a : rp.Atoms) {
        ++atom;
        EXPECT_EQ(run.Model.Atom_Data_Set(atom).Label, a.Label);
        EXPECT_EQ(run.Model.Atom_Data_Set(atom).Items.N_t, a.N_t);
        EXPECT_FLOAT_EQ(run.Model.ATOM_PARAMS(atom, Atom_Slot::Occ).Value, a.Occ);
        // The limit admits starting coordinates moved by 0.01 from the true ones, with a little
        // room for float rounding.
        for (std::int32_t q = 0; q < 3; ++q)
          EXPECT_NEAR(run.Model.ATOM_PARAMS(atom, Atom_Slot::X + q).Value, a.Xyz[q], 0.0101f) << a.Label;
      }
    }
    // The data file of the control file
    READ_PATTERN_DATA(run.Limits, run.Model, run.Patterns, run.Messages, run.Pattern_Input, 1);
    const Pattern_Items_Type& d = run.Model.Pattern_Data_Set(1).Items;
    // Fatal, because the last point is read at index ex.Points just below.
    ASSERT_EQ(d.NPTS, ex.Points);
    EXPECT_NEAR(run.Patterns.TXV(1, 1), ex.Thmin, 1e-4);
    EXPECT_NEAR(run.Patterns.TXV(ex.Points, 1), ex.Thmax, 1e-3);
    EXPECT_NEAR(d.Step, ex.Step, 1e-5);
    double counts = 0.0;
    // The variance must equal the counts, but not less than 1, so that a point without counts
    // keeps a finite weight: 0 counts give 1, and 400 counts must give 400 within 0.4.
    for (std::int32_t i = 1; i <= d.NPTS; ++i) {
      counts += run.Patterns.Y(i, 1);
      EXPECT_NEAR(run.Patterns.VAR(i, 1), std::max(run.Patterns.Y(i, 1), 1.0f), 1e-3f * std::max(run.Patterns.Y(i, 1), 1.0f)) << i;  // Poisson sigma
    }
    EXPECT_GT(counts / d.NPTS, 100.0);
  }
}

TEST_F(Examples_Test, TrueControlFileHoldsTheGeneratorsModel) {
  for (const auto& ex : Examples()) {
    SCOPED_TRACE(ex.Name);
    const Reference ref = Read_Reference(ex.Name);
    ASSERT_NO_FATAL_FAILURE(Read_True(ex));
    // The true file must refine as many parameters as the starting file, which the first test
    // holds to the same number.
    EXPECT_EQ(run.Model.NPAR_REFINED, ex.Refined);
    std::int32_t atom = 0;
    for (std::int32_t ip = 1; ip <= run.Model.NPHASE; ++ip) {
      const Ref_Phase& rp = ref.Phases[static_cast<std::size_t>(ip - 1)];
      for (std::int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(run.Model.Phase_Pattern_Data(ip, 1).Pattern_Cell[k], rp.Cell[k]);
      for (const Ref_Atom& a : rp.Atoms) {
        ++atom;
        // The limit admits a value rounded to five decimals, whose error is at most 5e-6.
        for (std::int32_t q = 0; q < 3; ++q) EXPECT_NEAR(run.Model.ATOM_PARAMS(atom, Atom_Slot::X + q).Value, a.Xyz[q], 6e-6f);
        EXPECT_NEAR(run.Model.ATOM_PARAMS(atom, Atom_Slot::Biso).Value, a.Biso, 1e-4f);
        for (std::int32_t q = 0; q < 6; ++q)
          EXPECT_NEAR(run.Model.ATOM_PARAMS(atom, Atom_Slot::Beta11 + q).Value, a.Betas[q], 6e-6f) << a.Label << " beta " << q;
      }
    }
  }
}

TEST_F(Examples_Test, ReflectionListsAndStructureFactorsAgreeWithTheGenerator) {
  // Both counters run on over all examples and phases, so the summary at the end covers the whole
  // set.
  int compared = 0, agreed = 0;
  for (const auto& ex : Examples()) {
    const Reference ref = Read_Reference(ex.Name);
    for (const Ref_Phase& rp : ref.Phases) {
      SCOPED_TRACE(ex.Name + " " + rp.Name);
      Our_Phase ours;
      for (const Ref_Atom& a : rp.Atoms) ours.Atoms.push_back(Atom_Of(a));
      ours.Build(rp.Group, rp.Cell, ref.Xray);
      // Every reflection that is not absent, Friedel mates merged, down to d_min.
      std::map<std::array<std::int32_t, 3>, std::pair<std::int32_t, double>> listed;
      // A reflection lying almost on d_min could fall on either side through rounding. The same
      // margin is applied to our list and to the generator's, otherwise the comparison of their
      // sizes below would not hold.
      const double margin = 1e-4;
      std::int32_t hmax[3];
      // An index cannot exceed the cell edge divided by d, whatever the cell angles. The quotient
      // is truncated and 2 is added for safety: an edge of 4.8 and d_min of 1.0 give 4 + 2 = 6.
      for (int i = 0; i < 3; ++i) hmax[i] = static_cast<std::int32_t>(rp.Cell[i] / ref.D_Min) + 2;
      for (std::int32_t h = -hmax[0]; h <= hmax[0]; ++h)
        for (std::int32_t k = -hmax[1]; k <= hmax[1]; ++k)
          for (std::int32_t l = -hmax[2]; l <= hmax[2]; ++l) {
            const orvl::Hkl_Vector v{h, k, l};
            // The origin has sin(theta)/lambda = 0, which would be a division by zero in the next
            // step.
            if (h == 0 && k == 0 && l == 0) continue;
            const double d = 0.5 / orvl::Hkl_Sinth_Lambda(v, ours.Cell);
            if (d < ref.D_Min + margin || orvl::Is_Hkl_Absent(v, ours.Group)) continue;
            // Members of one family share the canonical key, so they overwrite one map entry and
            // the family counts once.
            const orvl::Hkl_Vector c = Canonical(v, ours.Group);
            listed[{c[0], c[1], c[2]}] = {orvl::Hkl_Multiplicity(v, ours.Group, true), d};
          }
      std::size_t in_range = 0;
      double f2max = 0.0;
      // The strongest intensity is needed before the comparison, because it sets the tolerance for
      // weak reflections.
      for (const auto& r : rp.Refl) f2max = std::max(f2max, r.F2);
      for (const auto& r : rp.Refl) {
        if (r.D < ref.D_Min + margin) continue;
        ++in_range;
        ++compared;
        const auto it = listed.find({r.H[0], r.H[1], r.H[2]});
        // Fatal, because the iterator is dereferenced in the lines that follow.
        ASSERT_NE(it, listed.end()) << r.H[0] << " " << r.H[1] << " " << r.H[2];
        const double f2 = ours.F2(r.H);
        // Bragg's law applied to our own d, so an error in d also shows in the angle. With lambda
        // equal to d the sine is 0.5 and 2theta is 60 degrees.
        const double tt = 2.0 * std::asin(ref.Lambda / (2.0 * it->second.second)) * 180.0 / M_PI;
        // Intensities agree within one part in a thousand, but reflections weaker than a
        // thousandth of the strongest get a fixed tolerance. With a maximum of 10000, a value of
        // 5000 may differ by 5, and anything below 10 by 0.01.
        const bool ok = it->second.first == r.Mult && std::abs(it->second.second - r.D) < 2e-5 * r.D &&
                        std::abs(tt - r.Two_Theta) < 2e-3 &&
                        std::abs(f2 - r.F2) <= 1e-3 * std::max(r.F2, 1e-3 * f2max);
        if (ok) ++agreed;
        EXPECT_TRUE(ok) << r.H[0] << " " << r.H[1] << " " << r.H[2] << ": multiplicity " << it->second.first
                        << " vs " << r.Mult << ", d " << it->second.second << " vs " << r.D << ", 2theta " << tt
                        << " vs " << r.Two_Theta << ", |F|^2 " << f2 << " vs " << r.F2;
      }
      // The loop has shown that the generator's reflections are in our list; equal sizes then
      // exclude extra ones on our side.
      EXPECT_EQ(listed.size(), in_range) << "reflections the generator does not list";
    }
  }
  Expect_All_Agree("reflections", agreed, compared);
}

/// The reflection list the run set-up builds from each example's control file holds every
/// reflection of the generator that reaches the range, with its multiplicity and position,
/// and none that the generator lacks.
TEST_F(Examples_Test, RunReflectionListsHoldTheGeneratorsReflections) {
  int compared = 0, agreed = 0;
  for (const auto& ex : Examples()) {
    SCOPED_TRACE(ex.Name);
    const Reference ref = Read_Reference(ex.Name);
    ASSERT_NO_FATAL_FAILURE(Read_True(ex));
    const Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    // The lists of the phases follow one another in the run's arrays, so this start index moves on
    // by the phase's count, and phases must be generated in ascending order.
    std::int32_t first = 1;
    for (std::int32_t ip = 1; ip <= run.Model.NPHASE; ++ip) {
      const Ref_Phase& rp = ref.Phases[static_cast<std::size_t>(ip - 1)];
      std::map<std::array<std::int32_t, 3>, const Ref_Refl*> gen;
      // The map holds pointers into ref, which stays alive and unchanged for as long as they are
      // used.
      for (const Ref_Refl& r : rp.Refl) gen[{r.H[0], r.H[1], r.H[2]}] = &r;
      GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, ip);
      const Generation_Limits_Type lim = Generation_Limits(run.Model, 1, ip);
      // Generation has to go beyond the last point, since a peak centred there can still reach
      // into the pattern with its tail.
      EXPECT_GT(lim.A_Max, it.Thmax);
      std::map<std::array<std::int32_t, 3>, bool> seen;
      for (std::int32_t i = first; i < first + run.Reflections.NREF(ip, 1); ++i) {
        const Reflection_Code_Parts_Type c = Decode_Reflection_Code(run.Reflections.IREFS(i, 1));
        EXPECT_EQ(c.Phase, ip);
        // The generator gives one position per reflection, for the first wavelength, so entries of
        // a further wavelength have nothing to be compared with.
        if (c.Wavelength != 1) continue;
        // The run may store any member of the family, so the triple is brought to the generator's
        // choice before the lookup.
        const orvl::Hkl_Vector h = Canonical(c.H, run.Model.Phase_Data_Set(ip).Space_Group);
        const auto g = gen.find({h[0], h[1], h[2]});
        ++compared;
        const bool ok = g != gen.end() && run.Reflections.MLT(i, 1) == g->second->Mult &&
                        std::abs(run.Reflections.REFS(i, Refl_Col::Position, 1) - g->second->Two_Theta) < 2e-3;
        if (ok) ++agreed;
        EXPECT_TRUE(ok) << c.H[0] << " " << c.H[1] << " " << c.H[2] << " at " << run.Reflections.REFS(i, Refl_Col::Position, 1);
        seen[{h[0], h[1], h[2]}] = true;
      }
      first += run.Reflections.NREF(ip, 1);
      for (const Ref_Refl& r : rp.Refl) {
        // Reflections within 0.001 degrees of either limit are left out, as rounding decides
        // whether the run keeps them.
        if (r.Two_Theta <= it.Thmin + 1e-3 || r.Two_Theta >= lim.A_Max - 1e-3) continue;
        EXPECT_TRUE(seen.count({r.H[0], r.H[1], r.H[2]})) << "missing " << r.H[0] << " " << r.H[1] << " " << r.H[2];
      }
    }
  }
  Expect_All_Agree("run reflections", agreed, compared);
}

/// The pattern of the true model with the program's own routines: the values the control
/// file reader stored, the geometric factor, the structure factor and the pseudo-Voigt.
TEST_F(Examples_Test, TrueModelReproducesTheGeneratorsPattern) {
  int compared = 0, agreed = 0;
  for (const auto& ex : Examples()) {
    SCOPED_TRACE(ex.Name);
    const Reference ref = Read_Reference(ex.Name);
    ASSERT_NO_FATAL_FAILURE(Read_True(ex));
    const Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    const float zero = run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value;
    struct Peak {
      double Pos, H, Eta, I;
    };
    std::vector<Peak> peaks;
    // Number of atoms in the phases already handled; the stored atoms of this phase begin right
    // after it.
    std::int32_t offset = 0;
    for (std::int32_t ip = 1; ip <= run.Model.NPHASE; ++ip) {
      Our_Phase ours;
      std::vector<Sf_Atom_Type> atoms;
      for (std::int32_t a = offset + 1; a <= offset + run.Model.NATM(ip); ++a) {
        Sf_Atom_Type s;
        s.Label = run.Model.Atom_Data_Set(a).Label;
        s.Typ = run.Model.Atom_Data_Set(a).Typ;
        s.N_t = run.Model.Atom_Data_Set(a).Items.N_t;
        for (std::int32_t q = 1; q <= NAT_P; ++q) s.P(q) = run.Model.ATOM_PARAMS(a, q).Value;
        ours.Atoms.push_back(s);
      }
      offset += run.Model.NATM(ip);
      float cell[6];
      for (int k = 0; k < 6; ++k) cell[k] = run.Model.Phase_Pattern_Data(ip, 1).Pattern_Cell[k];
      ours.Build(run.Model.Phase_Data_Set(ip).Space_Group_Symbol, cell, ref.Xray);
      auto par = [&](std::int32_t slot) { return run.Model.PHASE_PARAMS(ip, slot, 1).Value; };
      for (const Ref_Refl& r : ref.Phases[static_cast<std::size_t>(ip - 1)].Refl) {
        const float stl = orvl::Hkl_Sinth_Lambda(r.H, ours.Cell);
        // Taken outside the wavelength loop because it depends on sin(theta)/lambda, which is the
        // same for both wavelengths.
        const double f2 = ours.F2(r.H);
        // A second wavelength takes part when its weight is above zero, which then doubles the
        // peaks of a reflection.
        for (std::int32_t k = 1; k <= (it.Lambda_Weight[1] > 0.0f ? 2 : 1); ++k) {
          const float lambda = k == 1 ? it.Lambda1 : it.Lambda2;
          const float s = stl * lambda;
          // A sine of 1 or more means the reflection cannot be reached with this wavelength; the
          // cosine below would be zero or the root of a negative number.
          if (s >= 1.0f) continue;
          const float c = std::sqrt(1.0f - s * s);
          const float tt = 2.0f * std::asin(s) * 57.29578f;
          float g = 0.0f;
          REFL_GEOM_FACTOR(test::Test_Run().Model, test::Test_Run().Patterns, test::Test_Run().Profile_Work, ip, 1, 0.5f / stl, s, c, tt, g, k);
          const float t = s / c;
          const float h = std::sqrt(par(Phase_Slot::U) * t * t + par(Phase_Slot::V) * t + par(Phase_Slot::W));
          // The zero shift moves the peak's position, while width, mixing and geometric factor are
          // taken at the unshifted angle. The second wavelength is scaled by its weight relative
          // to the first.
          const float weight = k == 1 ? 1.0f : it.Lambda_Weight[1];
          peaks.push_back({tt + zero, h, par(Phase_Slot::Shape1) + par(Phase_Slot::X) * tt,
                           par(Phase_Slot::Scale) * r.Mult * g * weight * f2});
        }
      }
    }
    for (const auto& row : Read_Profile(ex.Name)) {
      const double x = row[0];
      double bkg = 0.0, bragg = 0.0;
      // The background is a polynomial of six terms in the relative distance from Bkpos: with
      // Bkpos = 40, a point at 60 has y = 0.5. At Bkpos itself just the first coefficient remains.
      const double y = x / it.Bkpos - 1.0;
      for (std::int32_t j = 0; j < 6; ++j)
        bkg += run.Model.GLOBAL_PARAMS(Global_Slot::Background_First + j, 1).Value * std::pow(y, j);
      for (const Peak& p : peaks) {
        // The distance is measured in peak widths. Dividing the shape value by the width as well
        // keeps a peak's area equal to that of the unit-width shape times I.
        const double u = (x - p.Pos) / p.H;
        if (u * u > double(it.Wdt) * it.Wdt) continue;
        bragg += p.I * PV_VALUE(static_cast<float>(p.Eta), static_cast<float>(u * u)) / p.H;
      }
      ++compared;
      // The Bragg tolerance includes a share of the background, so that points with almost no
      // Bragg intensity are not held to a vanishing limit. With a background of 100, a Bragg part
      // of 0 may be off by 0.01 and one of 1000 by 2.01.
      const bool ok = std::abs(bkg - row[1]) < 1e-4 * row[1] && std::abs(bragg - row[2]) < 2e-3 * (row[2] + 0.05 * row[1]);
      if (ok) ++agreed;
      EXPECT_TRUE(ok) << "2theta " << x << ": background " << bkg << " vs " << row[1] << ", Bragg " << bragg
                      << " vs " << row[2];
    }
  }
  Expect_All_Agree("profile points", agreed, compared);
}

}  // namespace
}  // namespace ks
