// The maximum-entropy data set and preference file of a phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/tests/solution_inputs_fixture.hpp"

namespace {

using namespace ks;
using ks::solution_test::Lines_Of_File;
using ks::solution_test::Pack;

// Fixture for both writers: Set_Model fills the shared run record, Write_Input runs the data-set
// writer and returns the lines of its file. Set_Model has to come first, since the writers take
// atoms, species and the kind of data from that record.
class MemFiles : public ks::solution_test::Solution_Test {
 protected:
  /// Ice-like test phase in F d -3 m: O (f = 8) and H (f = 1 or b = -0.374).
  void Set_Model(bool neutron) {
    Set_Phase(1, "F d -3 m", {4.9f, 4.9f, 3.0f, 90.0f, 90.0f, 90.0f});
    run.Model.NATM(1) = 2;
    Set_Atom(1, "O1", 1, 0.5f);   // 0.5 x 192 = 96 atoms
    Set_Atom(2, "H1", 2, 0.25f);  // 48 atoms
    // The expected X-ray total of 816 is 96 x 8 + 48 x 1. With 7.9 taken as it stands the sum
    // would be 806.4, so the total has to be formed from whole electrons.
    Set_Species(1, "O", neutron ? 0.0f : 7.9f, neutron ? 0.5803f : 0.1f);
    Set_Species(2, "H", neutron ? 0.0f : 1.0f, neutron ? -0.3739f : 0.0f);
    run.Model.Pattern_Data_Set(1).Items.Job = neutron ? Data_Job::Neutrons : Data_Job::X_Rays;
  }
  // Writes the data set of phase ph for pattern 1. WRITE_MEM_INPUT leaves its unit open for the
  // caller, so it is closed here before the file is read back. The name is built with a fixed
  // leading zero, which limits ph to 1 to 9.
  std::vector<std::string> Write_Input(int ph = 1) {
    std::int32_t unit = 0;
    WRITE_MEM_INPUT(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, run.Export, ph, 1, unit);
    EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    EXPECT_TRUE(orvl::Unit_Is_Connected(unit));
    orvl::Close_Unit(unit);
    return Lines_Of_File(dir_ / ("abc_dys_0" + std::to_string(ph) + ".mem"));
  }
};

TEST_F(MemFiles, DataSetHeadOfXrayPattern) {
  Set_Model(false);
  // The leading COMM must not reach the file: the title line is expected to read Ice test.
  run.Model.RUN_ITEMS.Title = "COMMIce test";
  const auto lines = Write_Input();
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "# Title ( up to 70 character )");
  EXPECT_EQ(lines[1], "Ice test");
  EXPECT_EQ(lines[3], "   4.90000   4.90000   3.00000  90.00000  90.00000  90.00000");
  EXPECT_EQ(lines[5].substr(0, 7), "# When ");
  EXPECT_EQ(lines[8], "      0.0000000      0.0000000     -1    0    0    0     P");
  // F d -3 m (227) has two origin choices; 4.9 A gives 196 divisions, cut to 128.
  EXPECT_EQ(lines[10], "  227    2  128  128  120");
  EXPECT_EQ(lines[11], "# Total number of electrons per unit cell (for Xrays)");
  // 96 x 8 + 48 x 1
  EXPECT_EQ(lines[13], "       816     0.001");
  EXPECT_EQ(lines[14], "# NREF1");
  EXPECT_EQ(lines[16], "#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
}

TEST_F(MemFiles, NeutronTotalsAndType) {
  Set_Model(true);
  const auto lines = Write_Input();
  EXPECT_EQ(lines[11], "# Total scattering amplitude in 1e-8 cm (for neutrons)");
  // Positive and negative amplitudes are summed apart: 96 x 0.5803 = 55.709 for O and 48 x -0.3739
  // = -17.947 for H.
  EXPECT_EQ(lines[13], "    55.709   -17.947     0.001");
  WRITE_MEM_PREFS(run.Model, run.Messages, run.Structure_Factors, run.Export, 1, 1);
  const auto prefs = Lines_Of_File(dir_ / "abc_dys_01.prf");
  ASSERT_GT(prefs.size(), 14u);
  EXPECT_EQ(prefs[14], " 1");
  // The same phase seen by X-rays is of type 0.
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::X_Ray_Calculation;
  WRITE_MEM_PREFS(run.Model, run.Messages, run.Structure_Factors, run.Export, 1, 1);
  EXPECT_EQ(Lines_Of_File(dir_ / "abc_dys_01.prf")[14], " 0");
}

TEST_F(MemFiles, OriginChoiceAndElectronTotals) {
  Set_Model(false);
  Set_Phase(1, "F m -3 m", {3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f});
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Electrons;  // electrons: the X-ray form
  const auto lines = Write_Input();
  // One origin choice gives the 1 after the group number. At 40 divisions per angstrom (4.9 A
  // gives 196) an edge of 3.0 A makes 120, which stays under the cut at 128.
  EXPECT_EQ(lines[10], "  225    1  120  120  120");
  EXPECT_EQ(lines[12], "# F(000)      lambda");
}

TEST_F(MemFiles, ReflectionCountSkipsOtherPhasesSecondWavelengthAndExcludedRegions) {
  Set_Model(false);
  run.Model.NPHASE = 2;
  // Phase 1 takes the first four places of the reflection list and phase 2 the fifth, so the order
  // of refl below has to agree with these counts.
  run.Reflections.NREF(1, 1) = 4;
  run.Reflections.NREF(2, 1) = 1;
  const std::vector<std::pair<std::int32_t, float>> refl = {
      {Pack(1, 1, 1, 1, 1), 20.0f},  // counted
      {Pack(2, 0, 0, 2, 1), 22.0f},  // second wavelength
      {Pack(2, 2, 0, 1, 1), 30.0f},  // in the excluded region 29.5-30 (limits inclusive)
      {Pack(3, 1, 1, 1, 1), 40.0f},  // counted
      {Pack(1, 0, 0, 1, 2), 25.0f},  // phase 2
  };
  for (std::size_t k = 0; k < refl.size(); ++k) {
    run.Reflections.IREFS(static_cast<int>(k) + 1, 1) = refl[k].first;
    run.Reflections.REFS(static_cast<int>(k) + 1, Refl_Col::Position, 1) = refl[k].second;
  }
  auto& d = run.Model.Pattern_Data_Set(1);
  d.Items.Nex = 1;
  d.Excluded_Low[0] = 29.5f;
  d.Excluded_High[0] = 30.0f;
  EXPECT_EQ(Write_Input()[15], "      2");
  // A zero shift moves the third reflection out of the excluded region.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.1f;
  // The zero is added to the position before the region is tested: 30.0 + 0.1 = 30.1 lies above
  // the upper limit. The second wavelength and phase 2 still do not count, so the result rises
  // from 2 to 3.
  EXPECT_EQ(Write_Input()[15], "      3");
  // Reflections read from a file for the phase are counted as read.
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::Integrated;
  // 123 matches no count of the stored list, so finding it in the file shows that the filters
  // above are bypassed.
  run.Reflections.NREF_INT(1, 1) = 123;
  EXPECT_EQ(Write_Input()[15], "    123");
}

TEST_F(MemFiles, PreferenceFileNamesAndFixedOptions) {
  Set_Model(false);
  Set_Phase(12, "P 1", {3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f});
  WRITE_MEM_PREFS(run.Model, run.Messages, run.Structure_Factors, run.Export, 12, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto p = Lines_Of_File(dir_ / "abc_dys_12.prf");
  ASSERT_EQ(p.size(), 75u);
  EXPECT_EQ(p[0], "$PREFERENCES");
  EXPECT_EQ(p[1], " ");
  const std::vector<std::string> ext = {".mem", ".out", ".pgrid", ".fba", "_eps.raw"};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(p[3 + k], "abc_dys_12" + ext[k]);
  EXPECT_EQ(p[14], " 0");  // X-rays
  EXPECT_EQ(p[30], "");   // after the G-constraint
  EXPECT_EQ(p[40], "0.001 0");
  EXPECT_EQ(p[43], "   0.050");
  EXPECT_EQ(p[54], " 2");
  EXPECT_EQ(p[62], "2000");
  EXPECT_EQ(p[66], "");
  EXPECT_EQ(p[69], "  1  0  0  0  0  0  0  0");
  EXPECT_EQ(p[74], " 0");
  // Unlike WRITE_MEM_INPUT, the preference writer hands back no unit and has to close its own, or
  // the file would still be connected here.
  EXPECT_FALSE(orvl::Unit_Is_Connected(orvl::Unit_Of_File((dir_ / "abc_dys_12.prf").string())));
}

TEST_F(MemFiles, UnwritableFileNamesItAndReturnsNoUnit) {
  Set_Model(false);
  // The stem points into a directory that was not created, which makes opening the file fail.
  CODEFIL(run.Model, run.Main, 0) = (dir_ / "missing" / "abc").string();
  std::int32_t unit = 0;
  WRITE_MEM_INPUT(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, run.Export, 1, 1, unit);
  // The unit started at 0, so -1 shows that the writer itself set it on failure.
  EXPECT_EQ(unit, -1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("missing/abc_dys_01.mem"), std::string::npos)
      << run.Export.Export_Error_Text;
}

}  // namespace
