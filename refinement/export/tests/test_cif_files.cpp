// Tests of the CIF writers on a small parameter store: the structural block (standard
// deviations of refined parameters only, the cell of hexagonal axes, occupancies, U values,
// type symbols), the value lines of the full CIF (atom types once per file, the overall B,
// the forms of powder and single-crystal jobs, the title), the blocks, points and
// reflections of the powder-profile CIF, and the open failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty list, just as an empty file does, so the tests check
// the export error before they look at lines.
std::vector<std::string> Lines_Of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Compares whole lines, so trailing blanks in an expected string count as part of the format.
bool Has(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// Searching backwards from position 0 can match only at the start of the line, so this is a prefix
// test. Leading blanks in the prefix matter.
std::size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

/// The line that begins with `prefix` ("" when none).
std::string Line_With(const std::vector<std::string>& lines, const std::string& prefix) {
  // Returns the first match. The atom rows of the site loop are found this way even when the
  // anisotropic loop has a row for the same label.
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return l;
  // An empty result makes the find() checks of the callers fail, and substr(0, n) on it is still
  // valid.
  return "";
}

/// Packed code of reflection h k l of wavelength component c and phase (9 and more negative).
std::int32_t Pack(int h, int k, int l, int c, int phase) {
  // Phases 9 to 16 are stored as 1 to 8 and marked by the sign of the whole code. Phase 12, for
  // example, is packed as 4 and then negated.
  const std::int32_t q = phase <= 8 ? phase : phase - 8;
  // l, k and h take one byte each, shifted by 128 so that -128 to 127 fits without a sign. The
  // component starts at bit 24 and the phase at bit 27. Reflection 1 1 0 of component 1 and phase
  // 1 gives 128 + 256 x 129 + 65536 x 129 + 2^24 + 2^27 = 159482240. With a phase field of at most
  // 8 and a component of at most 7 the sum stays inside 32 bits.
  const std::int32_t a = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (c << 24) + (q << 27);
  return phase <= 8 ? a : -a;
}

// One atom as a test states it. The occupancy is that of the site (1 = full); Phase() converts it
// to the stored form with the site multiplicity. The kind goes to N_t, where 2 or more also raises
// the atom line level of the phase.
struct Atom_In {
  const char* label;
  const char* typ;
  std::int32_t kind;
  float x, y, z, b, occ;
  std::int32_t mult;
};

// Every test works on the one run record returned by Test_Run, so values left by an earlier test
// would leak into the next. SetUp therefore resets what the writers read, Phase() and Refine()
// fill in the model, and TearDown releases the arrays and units.
class Cif_Writers : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    // Process number and test name together keep tests that run at the same time in separate
    // folders.
    dir_ = fs::temp_directory_path() / ("ks_cif_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The limits must be set before the work arrays are allocated from them. They also bound the
    // tests: at most 20 points, reflections and refined parameters.
    run.Limits.MaxPOINT = 20;
    run.Limits.MaxREFLX = 20;
    run.Limits.MaxPARAM = 20;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 0;
    run.Model.NPAR_REFINED = 0;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.RUN_ITEMS = Run_Items_Type{};
    // A test that switches a pattern to integrated intensities would otherwise change the form of
    // the CIF in later tests.
    run.Model.INTEGRATED_DATA.Elements.fill(false);
    run.Reflections.NREF.Elements.fill(0);
    run.Model.NATM.Elements.fill(0);
    // Two patterns are cleared although NPATTERNS is 1, because some tests ask the writers for
    // pattern 2.
    for (int p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      run.Structure_Factors.SPECIES_SLOTS(p) = Species_Slots_Type{};
      for (int s = 1; s <= 20; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
    }
    for (int g = 1; g <= NPHT; ++g) {
      run.Model.Phase_Data_Set(g).Items = Phase_Items_Type{};
      run.Model.Phase_Data_Set(g).Name.clear();
      for (int p = 1; p <= 2; ++p) {
        run.Model.Phase_Pattern_Data(g, p) = Phase_Pattern_Type{};
        run.Cycle_Setup.CELL_VOL(g, p) = {};
        run.Cycle_Setup.CELL_SIGMA(g, p) = {};
        run.Cycle.RBRAGG_CURRENT(g, p) = 0.0f;
        for (int s = 1; s <= 20; ++s) run.Model.PHASE_PARAMS(g, s, p) = Param_Slot_Type{};
      }
    }
    // Ten atoms are reset, counted over all phases together. A test with more atoms has to widen
    // this loop or it may see old values.
    for (int a = 1; a <= 10; ++a) {
      run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
      for (int s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{};
      for (int p = 1; p <= 2; ++p) run.Model.Atom_Pattern_Items(a, 1, p).I = 0;
    }
    // Starts at 0, the number carried by parameters that are not refined.
    for (int n = 0; n <= run.Limits.MaxPARAM; ++n) run.Lsq.VALX(n) = run.Lsq.SVALX(n) = 0.0f;
    // Entry 0 is the name of the run and entry 1 that of pattern 1, which appears again as the
    // block name data_data1 of the profile CIF.
    CODEFIL(run.Model, run.Main, 0) = "run";
    CODEFIL(run.Model, run.Main, 1) = "data1";
    // Messages go to a file in the test folder instead of the screen. The unit has to be open
    // before MESSAGE_UNIT points to it.
    ASSERT_EQ(orvl::Open_Unit(34, (dir_ / "screen.txt").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Write),
              orvl::Iostat_OK);
    run.Messages.MESSAGE_UNIT = 34;
    Clear_Export_Error(run.Export);
  }
  void TearDown() override {
    // Messages return to unit 6 before unit 34 is closed, so that none is sent to a closed unit.
    run.Messages.MESSAGE_UNIT = 6;
    orvl::Close_Unit(34);
    // The profile CIF stays open between calls, so a test may end with its unit still in use. It
    // has to be closed before the folder is removed and before the next test starts.
    for (int u = 60; u <= 70; ++u) orvl::Close_Unit(u);
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    std::error_code ec;
    // After a failure the folder is kept for inspection. The form with an error code does not
    // throw when removal fails.
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }

  /// Phase i with its group, cell and atoms (after those of the phases before it).
  static void Phase(int i, const char* name, const char* group, std::array<float, 6> cell,
                    const std::vector<Atom_In>& atoms) {
    ks::Run_Type& run = ks::test::Test_Run();
    run.Model.NPHASE = std::max(run.Model.NPHASE, i);
    auto& ph = run.Model.Phase_Data_Set(i);
    ph.Name = name;
    // The group comes first: the Laue class below and the multiplicity used for the occupancies
    // are both read from it.
    orvl::Set_SpaceGroup(group, ph.Space_Group);
    ph.Items.Laue = static_cast<Laue_Class>(orvl::Laue_Class_Number(ph.Space_Group.Laue_Class));
    ph.Items.Occ_Ref = 1.0f;
    orvl::Set_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, ph.Cell, "A");
    // The cell is written to both patterns, as the pattern cell and as the parameter values, so
    // that the two sources agree whichever pattern a test exports.
    for (int p = 1; p <= 2; ++p) {
      run.Model.Phase_Pattern_Data(i, p).Pattern_Cell = cell;
      for (int k = 0; k < 6; ++k)
        run.Model.PHASE_PARAMS(i, Phase_Slot::Cell + k, p).Value = cell[static_cast<std::size_t>(k)];
    }
    // Atoms of all phases share one numbering. If phase 1 has one atom, phase 2 starts at atom 2.
    // Phases must therefore be set up in rising order, and changing the atom count of an earlier
    // one later would shift the rest.
    int first = 1;
    for (int k = 1; k < i; ++k) first += run.Model.NATM(k);
    run.Model.NATM(i) = static_cast<std::int32_t>(atoms.size());
    for (std::size_t j = 0; j < atoms.size(); ++j) {
      const int g = first + static_cast<int>(j);
      auto& d = run.Model.Atom_Data_Set(g);
      d.Label = atoms[j].label;
      d.Typ = atoms[j].typ;
      d.Items.N_t = atoms[j].kind;
      d.Items.Site_Mult = atoms[j].mult;
      run.Model.ATOM_PARAMS(g, Atom_Slot::X).Value = atoms[j].x;
      run.Model.ATOM_PARAMS(g, Atom_Slot::Y).Value = atoms[j].y;
      run.Model.ATOM_PARAMS(g, Atom_Slot::Z).Value = atoms[j].z;
      run.Model.ATOM_PARAMS(g, Atom_Slot::Biso).Value = atoms[j].b;
      // stored occupancy: site occupancy times m / M
      run.Model.ATOM_PARAMS(g, Atom_Slot::Occ).Value =
          atoms[j].occ * static_cast<float>(atoms[j].mult) / static_cast<float>(ph.Space_Group.Multiplicity);
      // One atom of kind 2 or higher is enough to set the level for the whole phase.
      if (atoms[j].kind >= 2) ph.Items.ATOM_LINE_LEVEL = 1;
    }
  }
  /// Refined parameter n carries `slot` with multiplier 1, value v and standard deviation s.
  static void Refine(Param_Slot_Type& slot, int n, float v, float s) {
    ks::Run_Type& run = ks::test::Test_Run();
    // The number n links the slot to VALX and SVALX, from which its standard deviation is looked
    // up. It must lie between 1 and MaxPARAM, which is 20 here.
    slot.Number = n;
    // With split codes the field holds the multiplier alone; otherwise number and multiplier are
    // packed together.
    slot.Code = run.Model.CODES_SPLIT ? 1.0f : Compose_Code(n, 1.0f);
    slot.Value = v;
    run.Lsq.VALX(n) = v;
    run.Lsq.SVALX(n) = s;
    // Takes the highest number, so parameters may be refined in any order.
    run.Model.NPAR_REFINED = std::max(run.Model.NPAR_REFINED, n);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// ----------------------------------------------------------------------------
// Simple CIF and the structural block
// ----------------------------------------------------------------------------

TEST_F(Cif_Writers, SimpleCifGivesStandardDeviationsOfRefinedParametersOnly) {
  // The isotropic B of 0.8 is printed as U = B / (8 pi^2) = 0.8 / 78.957 = 0.01013.
  Phase(1, "Zn hexagonal test", "P 63/m m c", {3.2f, 3.2f, 5.1f, 90.0f, 90.0f, 120.0f},
        {{"Zn", "ZN", 0, 1.0f / 3, 2.0f / 3, 0.25f, 0.8f, 1.0f, 2}});
  Refine(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 1), 1, 3.2f, 0.0012f);
  Refine(run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_c, 1), 2, 5.1f, 0.002f);
  // b follows a and gamma carries a number: on hexagonal axes neither shows its own.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_b, 1).Number = 1;
  // Together with the sigma of 0.001 given below, this would yield a deviation for gamma if the
  // fixed 120 degrees were not respected.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_gamma, 1).Number = 2;
  run.Cycle_Setup.CELL_SIGMA(1, 1) = {0.0012f, 0.0012f, 0.002f, 0.0f, 0.0f, 0.001f};
  // The second value is a variance: sqrt(0.0009) = 0.03, which is printed as 45.20(3).
  run.Cycle_Setup.CELL_VOL(1, 1) = {45.2f, 0.0009f, 0.0f};
  // The two leading blanks and the second word of the name must both disappear, leaving the block
  // name data_PbSO4.
  Phase(2, "  PbSO4 anglesite", "P n m a", {8.48f, 5.40f, 6.96f, 90.0f, 90.0f, 90.0f},
        {{"Pb", "PB", 0, 0.1879f, 0.25f, 0.167f, 1.4f, 1.0f, 4},
         {"S1", "S", 2, -0.125f, 0.25f, 0.5f, 0.0f, 0.5f, 4},
         {"C12", "DISP", 5, 0.1f, 0.2f, 0.3f, 0.0f, 1.0f, 8},
         {"Fe", "FE3+", 0, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 4}});
  // Atom 1 belongs to phase 1, so Pb is atom 2 and S1 is atom 3 of the common numbering.
  Refine(run.Model.ATOM_PARAMS(1 + 1, Atom_Slot::X), 3, 0.1879f, 0.00004f);
  // The deviation is scaled like the value: 0.01 / 78.957 = 0.00013, hence 0.01773(13).
  Refine(run.Model.ATOM_PARAMS(2, Atom_Slot::Biso), 4, 1.4f, 0.01f);
  // Value and deviation are both divided by m/M: 0.25 becomes 0.50 and 0.015 becomes 0.03, printed
  // as 0.50(3).
  Refine(run.Model.ATOM_PARAMS(3, Atom_Slot::Occ), 5, 0.25f, 0.015f);  // S1: 0.5 of a site with m/M = 1/2
  run.Model.ATOM_PARAMS(3, Atom_Slot::Beta11).Value = 0.002f;
  run.Model.ATOM_PARAMS(3, Atom_Slot::Beta22).Value = 0.004f;
  run.Model.ATOM_PARAMS(3, Atom_Slot::Beta33).Value = 0.003f;
  Refine(run.Model.ATOM_PARAMS(3, Atom_Slot::Beta11), 6, 0.002f, 0.0001f);
  // a pattern of pure calculation shows no cell standard deviations
  run.Model.Pattern_Data_Set(2).Items.Job = Data_Job::X_Ray_Calculation;
  // Belongs to pattern 2 alone. The first file is written for pattern 1 and the second, at the end
  // of the test, for pattern 2.
  Refine(run.Model.PHASE_PARAMS(2, Phase_Slot::Cell_a, 2), 7, 8.48f, 0.01f);
  run.Cycle_Setup.CELL_SIGMA(2, 2)[0] = 0.01f;

  WRITE_SIMPLE_CIF(run, Path("run_parent.cif"), 2, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto l = Lines_Of(dir_ / "run_parent.cif");
  EXPECT_EQ(l.front(), std::string(78, '#'));
  EXPECT_TRUE(Has(l, "data_Zn"));
  EXPECT_TRUE(Has(l, "data_PbSO4"));
  EXPECT_TRUE(Has(l, "_symmetry_cell_setting                Hexagonal"));
  EXPECT_TRUE(Has(l, "_symmetry_space_group_name_H-M       'P 63/m m c'"));
  EXPECT_TRUE(Has(l, "_cell_length_a                       3.2000(12)"));
  // b shows the same value and deviation as a, to which the hexagonal axes tie it.
  EXPECT_TRUE(Has(l, "_cell_length_b                       3.2000(12)"));
  EXPECT_TRUE(Has(l, "_cell_length_c                       5.100(2)"));
  EXPECT_TRUE(Has(l, "_cell_angle_gamma                    120.000"));
  EXPECT_TRUE(Has(l, "_cell_volume                         45.20(3)"));
  // Operator lines are the ones that start with a quote: 24 for P 63/m m c and 8 for P n m a.
  EXPECT_EQ(Count(l, "'"), 24u + 8u) << "one line per operator of both groups";
  // rows: two blanks before a non-negative value, one before a negative one
  EXPECT_TRUE(Has(l, " Zn      0.33333  0.66667  0.25000  0.01013  1.00000 Uiso Zn    "));
  EXPECT_TRUE(Has(l, " Pb      0.18790(4)  0.25000  0.16700  0.01773(13)  1.00000 Uiso Pb    "));
  const std::string s1 = Line_With(l, " S1    ");
  // The negative x takes one blank and four decimals here, so the columns that follow keep their
  // place.
  EXPECT_EQ(s1.substr(0, 33), " S1     -0.1250  0.25000  0.50000") << s1;
  EXPECT_NE(s1.find(" 0.50(3) Uani S     "), std::string::npos) << s1;
  EXPECT_NE(Line_With(l, " C12   ").find(" Uani C     "), std::string::npos) << "DISP takes its symbol from the label";
  EXPECT_NE(Line_With(l, " Fe    ").find(" Uiso Fe3+  "), std::string::npos);
  // the anisotropic loop lists S1 (kind 2) and not C12 (kind 5)
  EXPECT_EQ(Count(l, "    _atom_site_aniso_label "), 1u);
  // The 0 in the prefix selects the anisotropic row: the site row of S1 goes on with the negative
  // x instead.
  const std::string aniso = Line_With(l, " S1      0");
  const float a_star = 1.0f / 8.48f;
  // U11 = beta11 / (2 pi^2 a*^2), with 19.739208 = 2 pi^2. The deviation takes the same factor of
  // about 3.64: 0.0001 becomes 0.00036, rounded to the (4) expected below.
  const float u11 = 0.002f / (19.739208f * a_star * a_star);
  EXPECT_NEAR(u11, 0.007286f, 1e-6f);
  EXPECT_EQ(aniso.substr(0, 18), " S1      0.0073(4)") << aniso;
  // One row means that C12 appears in the site loop alone.
  EXPECT_EQ(Count(l, " C12    "), 1u);
  // 132 characters is the line limit that the tests hold every writer to.
  for (const auto& line : l) EXPECT_LE(line.size(), 132u);
  EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");

  // refined in a pattern of pure calculation: no standard deviation
  WRITE_SIMPLE_CIF(run, Path("pattern2.cif"), 2, 2);
  // The cell edge carries a refined number and a sigma, yet it is printed as a fixed value.
  EXPECT_TRUE(Has(Lines_Of(dir_ / "pattern2.cif"), "_cell_length_a                       8.48000"));
}

TEST_F(Cif_Writers, MagneticAtomsTakeTheElementOfTheirFormFactorCode) {
  // The symbols Fe and Mn must come out of the codes MFE3 and MMN2, without the leading M and the
  // charge digit. Kind 1 is listed as Uiso and kind 3 as Uani.
  Phase(1, "mag", "P 1", {5, 5, 5, 90, 90, 90},
        {{"Fe1", "MFE3", 1, 0, 0, 0, 0.5f, 1, 1}, {"Mn1", "MMN2", 3, 0.5f, 0.5f, 0.5f, 0, 1, 1}});
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(10);
  WRITE_SIMPLE_CIF(run, Path("m.cif"), 1, 1);
  const auto l = Lines_Of(dir_ / "m.cif");
  EXPECT_NE(Line_With(l, " Fe1   ").find(" Uiso Fe    "), std::string::npos);
  EXPECT_NE(Line_With(l, " Mn1   ").find(" Uani Mn    "), std::string::npos);
}

TEST_F(Cif_Writers, FilesThatCannotBeOpenedAreReportedByName) {
  Phase(1, "x", "P 1", {5, 5, 5, 90, 90, 90}, {{"A", "O", 0, 0, 0, 0, 0, 1, 1}});
  // The folders in this path are not created, so the open itself fails.
  const std::string bad = Path("missing/folder/run_parent.cif");
  WRITE_SIMPLE_CIF(run, bad, 1, 1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("Error opening file: "), std::string::npos);
  EXPECT_NE(run.Export.Export_Error_Text.find("run_parent.cif"), std::string::npos);
  // The error flag is cleared between the calls; otherwise the first failure would satisfy the
  // checks of the later ones.
  Clear_Export_Error(run.Export);
  WRITE_FULL_CIF(run, Path("missing/run.cif"), 1, 1);
  EXPECT_TRUE(run.Export.Export_Error);
  Clear_Export_Error(run.Export);
  WRITE_PROFILE_CIF(run, Path("missing/data1_prof.cif"), 1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("data1_prof.cif"), std::string::npos);
  // a device that takes no data: the failed writes are reported, not lost in silence
  if (fs::exists("/dev/full")) {
    // On Linux /dev/full can be opened, but writing to it fails with a full-device error. This
    // reaches the write check, which a bad path cannot. Systems without the device skip it.
    Clear_Export_Error(run.Export);
    WRITE_SIMPLE_CIF(run, "/dev/full", 1, 1);
    EXPECT_TRUE(run.Export.Export_Error);
    EXPECT_NE(run.Export.Export_Error_Text.find("Error writing file: /dev/full"), std::string::npos)
        << run.Export.Export_Error_Text;
  }
}

// ----------------------------------------------------------------------------
// Full CIF
// ----------------------------------------------------------------------------

class Full_Cif : public Cif_Writers {
 protected:
  void SetUp() override {
    // The base set-up resets the whole record, so it has to run before the phases are filled in.
    Cif_Writers::SetUp();
    Phase(1, "Corundum", "R -3 c", {4.76f, 4.76f, 12.99f, 90, 90, 120},
          {{"Al", "AL", 0, 0, 0, 0.352f, 0.5f, 1, 12}, {"O", "O", 0, 0.306f, 0, 0.25f, 0.5f, 1, 18}});
    // O9 puts an oxygen into the second phase as well. Its species is then already listed under
    // corundum, which tests that a type is written once per file.
    Phase(2, "Silicon", "F d -3 m", {5.43f, 5.43f, 5.43f, 90, 90, 90},
          {{"Si", "SI", 0, 0.125f, 0.125f, 0.125f, 0.4f, 1, 8}, {"O9", "O", 0, 0, 0, 0, 0, 0.01f, 8}});
    auto& slots = run.Structure_Factors.SPECIES_SLOTS(1);
    slots.NUM_SPECIES = 3;
    const char* names[] = {"al", "o", "si"};
    for (int t = 1; t <= 3; ++t) {
      slots.Symbol(t) = names[t - 1];
      // Coefficient c of species t is t + 0.1 c, so each printed number shows where it came from:
      // silicon, species 3, gives 3.0 to 3.8.
      for (int c = 0; c < 9; ++c) slots.Coef(t)[static_cast<std::size_t>(c)] = static_cast<float>(t) + 0.1f * c;
      slots.Fp(t) = 0.2f * t;
      slots.Fpp(t) = 0.1f * t;
    }
    const int types[] = {1, 2, 3, 2};
    // Links atoms 1 to 4 of the common numbering to their species: Al, O, Si and again O for O9.
    for (int g = 1; g <= 4; ++g) run.Model.Atom_Pattern_Items(g, 1, 1).I = types[g - 1];
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Lambda1 = 1.5406f;
    it.Thmin = 10.0f;
    it.Thmax = 120.0f;
    it.Step = 0.02f;
    it.NPTS = 5501;
    // The zero shift is subtracted in the processed range: 10.00 - 0.05 = 9.95, while the measured
    // range stays at 10.00.
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.05f;
    run.Model.Pattern_Data_Set(1).Agreement.All.Rp = 5.25f;
    run.Model.Pattern_Data_Set(1).Agreement.All.RpConv = 9.5f;
    run.Model.Pattern_Data_Set(1).Agreement.Chi2_All = 1.44f;
    run.Cycle.RBRAGG_CURRENT(2, 1) = 3.1f;
    run.Reflections.NREF(2, 1) = 11;
    // Two distance and one angle restraint add up to the 3 restraints expected in the file.
    run.Model.Phase_Data_Set(2).Items.Dis = 2;
    run.Model.Phase_Data_Set(2).Items.Ang = 1;
    run.Model.NPAR_REFINED = 17;
  }
};

TEST_F(Full_Cif, PowderFileFillsTheValueLinesOfEachPhase) {
  run.Model.RUN_ITEMS.Title = "COMM  Two phases";
  run.Model.PHASE_PARAMS(1, Phase_Slot::Bov, 1).Value = 0.3f;
  // A refined B stands without the overall B: 0.5 / 78.957 = 0.0063, with 0.02 / 78.957 = 0.00025
  // rounded to (3).
  Refine(run.Model.ATOM_PARAMS(2, Atom_Slot::Biso), 1, 0.5f, 0.02f);
  WRITE_FULL_CIF(run, Path("run.cif"), 2, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto l = Lines_Of(dir_ / "run.cif");
  EXPECT_TRUE(Has(l, "; '  Two phases'")) << "COMM is dropped, the blanks after it kept";
  // one global block: a second block of that name would make the file invalid
  EXPECT_EQ(Count(l, " data_global") + Count(l, "data_global"), 1u);
  EXPECT_TRUE(Has(l, "data_Corundum"));
  EXPECT_TRUE(Has(l, "data_Silicon"));
  // atom types: al and o in the corundum block, si alone in the silicon block
  EXPECT_EQ(Count(l, "    _atom_type_symbol"), 2u);
  // O9 of the silicon phase does not bring a second row for o.
  EXPECT_EQ(Count(l, "o     "), 1u);
  EXPECT_TRUE(Has(l, "si     3.00000   3.10000   3.20000   3.30000   3.40000   3.50000"));
  EXPECT_TRUE(Has(l, "       3.60000   3.70000   3.80000   0.60000   0.30000"));
  // One source line for each of the three atom types.
  EXPECT_EQ(Count(l, " International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5"), 3u);
  // the overall B joins a fixed B only: (0.5 + 0.3) / 8 pi^2; the refined B of O stands alone
  EXPECT_TRUE(Has(l, " Al      0.00000  0.00000  0.35200  0.01013  1.00000 Uiso Al    "));
  EXPECT_NE(Line_With(l, " O      ").find("  0.0063(3)  1.00000 Uiso O     "), std::string::npos);
  // powder measurement and refinement items
  EXPECT_TRUE(Has(l, "# 6. POWDER SPECIMEN AND CRYSTAL DATA"));
  EXPECT_TRUE(Has(l, "_pd_meas_number_of_points         5501"));
  EXPECT_TRUE(Has(l, "_pd_meas_2theta_range_min         10.00000"));
  EXPECT_TRUE(Has(l, "_pd_proc_2theta_range_min                9.9500"));
  // The R factor without background correction comes from Rp and the corrected one from RpConv.
  // Different values in the set-up would reveal a swap.
  EXPECT_TRUE(Has(l, "_pd_proc_ls_prof_R_factor                5.2500"));
  EXPECT_TRUE(Has(l, "_pd_proc_ls_prof_cR_factor                9.5000"));
  EXPECT_TRUE(Has(l, "_pd_proc_ls_prof_chi2                 1.4400"));
  EXPECT_TRUE(Has(l, "_refine_ls_R_I_factor                 3.1000"));
  EXPECT_TRUE(Has(l, "_refine_ls_number_reflns                    11"));
  EXPECT_TRUE(Has(l, "_refine_ls_number_parameters                17"));
  EXPECT_TRUE(Has(l, "_refine_ls_number_restraints                 3"));
  EXPECT_TRUE(Has(l, "_diffrn_radiation_type     'X-ray' "));
  for (const auto& line : l) EXPECT_LE(line.size(), 132u);
}

TEST_F(Full_Cif, SourcesNeutronsAndSingleCrystalForm) {
  // neutrons: scattering lengths; synchrotron X-rays: a radiation type that parses
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons;
  // For neutrons the scattering length is taken from Fp, the field that holds a dispersion term in
  // the X-ray case.
  run.Structure_Factors.SPECIES_SLOTS(1).Fp(1) = 0.3449f;
  // With the leading semicolon, blank and quotes the title takes 154 characters, more than one
  // line can hold.
  run.Model.RUN_ITEMS.Title = std::string(150, 'T');
  WRITE_FULL_CIF(run, Path("n.cif"), 1, 1);
  auto l = Lines_Of(dir_ / "n.cif");
  EXPECT_TRUE(Has(l, "    _atom_type_scat_length_neutron      "));
  EXPECT_TRUE(Has(l, "al     0.34490 V.F._Sears_Neutron_News_3_26_(1992)"));
  EXPECT_TRUE(Has(l, "_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' "));
  EXPECT_TRUE(Has(l, "_diffrn_radiation_wavelength           1.54060"));
  // a title of 150 characters is split over lines of at most 132
  std::string joined;
  for (const auto& line : l) {
    EXPECT_LE(line.size(), 132u);
    // The pieces are joined again without a separator, so the comparison fails if the split drops,
    // repeats or inserts a character.
    if (line.find("TTTT") != std::string::npos) joined += line;
  }
  EXPECT_EQ(joined, "; '" + std::string(150, 'T') + "'");

  // a pattern of integrated intensities in a powder job gets the single-crystal form
  run.Model.INTEGRATED_DATA(2) = true;
  WRITE_FULL_CIF(run, Path("p2.cif"), 1, 2);
  EXPECT_TRUE(Has(Lines_Of(dir_ / "p2.cif"), "# 6. CRYSTAL DATA"));
  WRITE_FULL_CIF(run, Path("p1.cif"), 1, 1);
  EXPECT_TRUE(Has(Lines_Of(dir_ / "p1.cif"), "# 6. POWDER SPECIMEN AND CRYSTAL DATA"));

  // Back to X-rays, so that the radiation type now depends on the geometry set in the next line.
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::X_Rays;
  run.Model.Pattern_Data_Set(1).Items.Ilo = static_cast<ks::Pattern_Geometry>(3);
  // This makes the whole job one of integrated intensities, unlike the flag of a single pattern
  // used above.
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
  WRITE_FULL_CIF(run, Path("sx.cif"), 1, 1);
  l = Lines_Of(dir_ / "sx.cif");
  EXPECT_TRUE(Has(l, "_diffrn_radiation_type  ?  # Put here the name of the beam-line and site "));
  EXPECT_TRUE(Has(l, "# 6. CRYSTAL DATA"));
  // The R factor is left open as a question mark here, and no profile R factors are written.
  EXPECT_TRUE(Has(l, "_refine_ls_R_I_factor                ?"));
  EXPECT_TRUE(Has(l, "_computing_data_reduction            'SORVANE (ORVL-v.1)'"));
  EXPECT_EQ(Count(l, "_pd_proc_ls_prof_R_factor"), 0u);
}

TEST_F(Full_Cif, SymmetryModePhaseTakesItsStandardDeviationsFromTheAmplitudes) {
  auto& ph = run.Model.Phase_Data_Set(1);
  ph.Items.Jbt = Kind_Of(6);
  ph.Items.N_Modes = 3;
  // A row holds the mode number, the atom label, the mode symbol, a factor and the x, y and z
  // components. Modes 1 and 2 move O and mode 3 moves Al along z.
  ph.V_MODES = {{1, "O", "GM1+", 0.5f, 1.0f, 0.0f, 0.0f},
                {2, "O", "GM1+", 1.0f, 0.2f, 0.0f, 0.1f},
                {3, "Al", "GM2-", 1.0f, 0.0f, 0.0f, 1.0f}};
  ph.Occ_Mode_Flag = true;
  // The occupational modes are numbered on their own from 1, but their amplitudes follow those of
  // the three displacement modes: mode 1 here uses amplitude 4.
  ph.O_MODES = {{1, "O", 0.5f, "GM1+"}};
  ph.Mode_Amp_Number = {5, 6, 0, 7};  // amplitude 3 is fixed; 4 is the first occupational one
  const std::array<float, 4> amplitude_sigma{0.002f, 0.01f, 0.0f, 0.04f};
  // Amplitude k lies in slot Further + k, counted from 1, while Mode_Amp_Number and the sigmas are
  // counted from 0.
  for (int k = 1; k <= 4; ++k) {
    auto& a = run.Model.PHASE_PARAMS(1, Phase_Slot::Further + k, 1);
    a = Param_Slot_Type{};
    const int n = ph.Mode_Amp_Number[static_cast<std::size_t>(k - 1)];
    // Number 0 marks a fixed amplitude. It stays an empty slot and must contribute no deviation.
    if (n != 0) Refine(a, n, 0.0f, amplitude_sigma[static_cast<std::size_t>(k - 1)]);
  }
  // the own parameter of a coordinate of a mode phase is not used
  Refine(run.Model.ATOM_PARAMS(1, Atom_Slot::Z), 8, 0.352f, 0.003f);
  WRITE_FULL_CIF(run, Path("modes.cif"), 2, 1);
  const auto l = Lines_Of(dir_ / "modes.cif");
  // O x: sqrt((1 x 0.5 x 0.002)^2 + (0.2 x 1 x 0.01)^2); z: 0.1 x 0.01; occupancy: 0.5 x 0.04 / (18/36)
  EXPECT_NE(Line_With(l, " O      ").find("  0.306(2)  0.00000  0.2500(10)  0.00633  1.00(4) Uiso"), std::string::npos)
      << Line_With(l, " O      ");
  EXPECT_NE(Line_With(l, " Al     ").find("  0.00000  0.00000  0.35200  0.00633  1.00000 Uiso"), std::string::npos)
      << Line_With(l, " Al     ");
}

// ----------------------------------------------------------------------------
// Powder-profile CIF
// ----------------------------------------------------------------------------

class Profile_Cif : public Cif_Writers {
 protected:
  // Sets up one phase without atoms, six points and five reflections placed at the edges of the
  // rules: inside the excluded region, on its ends and just beyond the shifted range.
  void SetUp() override {
    Cif_Writers::SetUp();
    Phase(1, "A", "P 1", {5, 5, 5, 90, 90, 90}, {});
    run.Model.Phase_Data_Set(1).Items.Nvk = 1;
    // With k = 1/2 along the first axis, satellite 1 0 0 is written as 1.50 0.00 0.00.
    run.Model.KVEC_PARAMS(1, 1, 1).Value = 0.5f;
    auto& d = run.Model.Pattern_Data_Set(1);
    auto& it = d.Items;
    it.Lambda1 = 1.5406f;
    it.Thmin = 10.0f;
    it.Step = 0.1f;
    it.Thmax = 10.4f;
    it.NPTS = 6;
    it.Nex = 1;
    // The region runs from 10.1 to 10.2 and has points exactly on both ends, so the test can tell
    // whether the ends count as excluded.
    d.Excluded_Low[0] = 10.1f;
    d.Excluded_High[0] = 10.2f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.05f;
    // The abscissas are not evenly spaced: 10.15 lies between two steps. The writer has to use the
    // stored positions for the expected rows to come out.
    const float x[] = {10.0f, 10.1f, 10.15f, 10.2f, 10.3f, 10.4f};
    for (int i = 1; i <= 6; ++i) {
      run.Patterns.TXV(i, 1) = x[i - 1];
      run.Patterns.Y(i, 1) = 100.0f * static_cast<float>(i);
      // The variance equals the count, so the first point shows sqrt(100) = 10 as 100(10).
      run.Patterns.VAR(i, 1) = 100.0f * static_cast<float>(i);
      run.Patterns.YC(i, 1) = 99.5f;
      run.Patterns.BK(i, 1) = 10.25f;
    }
    // reflections: an excluded one, one of the second wavelength, a satellite, one of phase
    // 12, one just beyond the range shifted by the zero
    struct R {
      // The member v numbers the propagation vector of a satellite and is 0 for a fundamental
      // reflection. The upper limit is 10.40 - 0.05 = 10.35: the reflection of phase 12 at 10.32
      // is kept and the last one, at 10.36, is dropped.
      int h, k, l, c, phase, v;
      float pos;
    } refl[] = {{1, 1, 0, 1, 1, 0, 10.15f}, {2, 0, 0, 2, 1, 0, 10.3f}, {1, 0, 0, 1, 1, 1, 10.3f},
                {-3, 1, 2, 1, 12, 0, 10.32f}, {2, 2, 0, 1, 1, 0, 10.36f}};
    // The counts per phase must add up to the five rows, four for phase 1 and one for phase 12.
    run.Reflections.NREF(1, 1) = 4;
    run.Reflections.NREF(12, 1) = 1;
    for (int k = 1; k <= 5; ++k) {
      const R& r = refl[k - 1];
      run.Reflections.IREFS(k, 1) = Pack(r.h, r.k, r.l, r.c, r.phase);
      run.Reflections.IHKL(k, 1) = r.v;
      run.Reflections.MLT(k, 1) = 2;
      run.Reflections.FOBS(k, 1) = 12.5f;
      run.Reflections.FF(k, 1) = 12.25f;
      // The phase angle is stored in radians and printed in degrees, so pi becomes 180.00.
      run.Reflections.FHASEN(k, 1) = 3.14159265f;
      run.Reflections.REFS(k, Refl_Col::Position, 1) = r.pos;
      run.Reflections.REFS(k, Refl_Col::D_Spacing, 1) = 4.5f;
    }
  }
};

TEST_F(Profile_Cif, PointsAndReflectionsOutsideTheFitAreLeftOut) {
  WRITE_PROFILE_CIF(run, Path("data1_prof.cif"), 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  // The writer keeps the file open for further blocks. Closing the units writes out what is still
  // buffered, so the file can be read completely.
  orvl::Close_All_Units();
  const auto l = Lines_Of(dir_ / "data1_prof.cif");
  EXPECT_TRUE(Has(l, "data_data1"));
  EXPECT_TRUE(Has(l, "_pd_block_id    data1"));
  EXPECT_TRUE(Has(l, "_diffrn_radiation_probe                x-rays "));
  EXPECT_TRUE(Has(l, "_diffrn_radiation_wavelength            1.5406"));
  EXPECT_TRUE(Has(l, "_pd_proc_2theta_range_min       9.950000"));
  EXPECT_TRUE(Has(l, "_pd_meas_2theta_range_min      10.000000"));
  // points 2 to 4 lie in the excluded region, both of its ends included
  std::vector<std::string> points;
  // Point rows are filled to 132 columns and end their number in column 6. The length is tested
  // first, which also keeps the index valid on short lines.
  for (const auto& line : l)
    if (line.size() == 132 && line[5] != ' ') points.push_back(line);
  ASSERT_EQ(points.size(), 3u);
  // The position is corrected by the zero: 10.00 - 0.05 = 9.95.
  EXPECT_EQ(points[0].substr(0, 65), "     1     9.9500    100(10)            99.5000           10.2500");
  // Points keep their number from the pattern, so the row after point 1 is point 5, at 10.30 -
  // 0.05 = 10.25.
  EXPECT_EQ(points[1].substr(0, 20), "     5    10.2500   ");
  EXPECT_EQ(points[2].substr(0, 6), "     6");
  EXPECT_TRUE(Has(l, "_pd_proc_number_of_points      3"));
  // reflections: the satellite with fractional indices and the phase-12 one
  const std::string satellite = "   1.50   0.00   0.00  2  1  o         12.5000       12.2500  180.00   4.50000";
  // The phase number 12 has to be recovered from the negative packed code, and h = -3 from its
  // shifted byte.
  const std::string phase12 = "  -3   1   2  2 12  o         12.5000       12.2500  180.00   4.50000";
  EXPECT_TRUE(Has(l, satellite));
  EXPECT_TRUE(Has(l, phase12));
  std::size_t rows = 0;
  for (const auto& line : l)
    if (line.find("  o  ") != std::string::npos) ++rows;
  // Of the five reflections three are left out: one in the excluded region, one of the second
  // wavelength and one beyond the range.
  EXPECT_EQ(rows, 2u);
  for (const auto& line : l) EXPECT_LE(line.size(), 132u);
}

TEST_F(Profile_Cif, PatternWithoutPointsOrReflectionsHasNoEmptyLoops) {
  run.Model.Pattern_Data_Set(1).Items.NPTS = 0;
  // Both phases with reflections have to be emptied for the reflection loop to disappear.
  run.Reflections.NREF(1, 1) = run.Reflections.NREF(12, 1) = 0;
  WRITE_PROFILE_CIF(run, Path("empty_prof.cif"), 1);
  orvl::Close_All_Units();
  const auto l = Lines_Of(dir_ / "empty_prof.cif");
  EXPECT_TRUE(Has(l, "_pd_proc_number_of_points      0"));
  // A loop header without rows is not valid CIF, so the header must go together with the rows.
  EXPECT_EQ(Count(l, "loop_"), 0u);
  EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

// The first call creates the file and later calls with the same path add to it, even when another
// CIF is written in between.
TEST_F(Profile_Cif, FurtherCallsForTheSameNameAppendBlocks) {
  WRITE_PROFILE_CIF(run, Path("shared_prof.cif"), 1);
  // The second and third blocks are time-of-flight, which is why probe and wavelength are counted
  // once and the d spacing twice.
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons_Tof;
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  WRITE_PROFILE_CIF(run, Path("shared_prof.cif"), 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  // another open CIF file does not close this one
  Phase(2, "B", "P 1", {5, 5, 5, 90, 90, 90}, {});
  // Opens and writes a different CIF between two calls for the shared one. If this ended the
  // shared file, the third call would start it afresh and the first two blocks would be lost.
  WRITE_FULL_CIF(run, Path("other.cif"), 1, 1);
  WRITE_PROFILE_CIF(run, Path("shared_prof.cif"), 1);
  orvl::Close_All_Units();
  const auto l = Lines_Of(dir_ / "shared_prof.cif");
  // one block per call, each of its own name
  EXPECT_TRUE(Has(l, "data_data1"));
  // Block names must be unique within a CIF, so repeated blocks of the same pattern get a running
  // suffix from _2 on.
  EXPECT_TRUE(Has(l, "data_data1_2"));
  EXPECT_TRUE(Has(l, "data_data1_3"));
  EXPECT_TRUE(Has(l, "_pd_block_id    data1_3"));
  EXPECT_EQ(Count(l, "_diffrn_radiation_probe"), 1u) << "Job -1 names no probe";
  EXPECT_EQ(Count(l, "_diffrn_radiation_wavelength"), 1u) << "time of flight has no wavelength";
  EXPECT_EQ(Count(l, "_pd_proc_d_spacing "), 2u) << "only as the abscissa of the point loops";
}

}  // namespace
}  // namespace ks
