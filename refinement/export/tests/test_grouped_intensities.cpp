// Grouped intensities of a profile-matching phase: the grouping rule and the three files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/tests/solution_inputs_fixture.hpp"
#include "refinement/run_files/run_files.hpp"

namespace {

using namespace ks;
using ks::solution_test::Lines_Of_File;
using ks::solution_test::Pack;

// One observed peak as the tests state it; Set_Entries spreads its four values over the reflection
// arrays.
struct Entry {
  float Pos, Fwhm, I, Sigma;
};

// Phase 1 is a cubic cell with a = 4 in profile-matching mode, and each test changes only the
// items it needs. Set_Entries fills the reflection arrays, then the writer groups them and leaves
// its files in dir_, where the tests compare them by column.
class GroupedIntensities : public ks::solution_test::Solution_Test {
 protected:
  void SetUp() override {
    Solution_Test::SetUp();
    Set_Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    run.Model.Phase_Data_Set(1).Name = "Profile matching";
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
    run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files::Groups_Intensities;
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    // These four values return as text in the header: Lambda1 as 1.54060 and Cthm as 0.8000 on one
    // line, Wdt and AsyLim as 8.0000 and 40.0000 on the next.
    it.Lambda1 = 1.5406f;
    it.Cthm = 0.8f;
    it.Wdt = 8.0f;
    it.AsyLim = 40.0f;
    run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::X_Rays;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    // The writer reports its grouping conditions on Out_Unit. The unit stays open during the test,
    // so a test flushes it before reading abc.out.
    ASSERT_EQ(orvl::Open_Unit(Out_Unit, (dir_ / "abc.out").string(), orvl::Unit_Status::Replace,
                              orvl::Unit_Action::Write),
              orvl::Iostat_OK);
  }
  /// Reflection j (1 to n) of the entries, with indices j 0 0, and entry j on it.
  void Set_Entries(const std::vector<Entry>& e) {
    for (std::size_t k = 0; k < e.size(); ++k) {
      // The vector counts from 0 and the reflection arrays from 1.
      const int r = static_cast<int>(k) + 1;
      run.Reflections.IREFS(r, 1) = Pack(r, 0, 0, 1, 1);
      run.Reflections.MLT(r, 1) = 6;
      run.Reflections.REFS(r, Refl_Col::Fwhm, 1) = e[k].Fwhm;
      run.Reflections.REFS(r, Refl_Col::Position, 1) = e[k].Pos;
      // The spacing of (r 0 0) in a cubic cell with a = 4 is 4/r, so r = 3 gives the 1.33333 seen
      // in abc.pow.
      run.Reflections.REFS(r, Refl_Col::D_Spacing, 1) = 4.0f / static_cast<float>(r);
      run.Reflections.ASFA(r, 1) = 1.5f * static_cast<float>(r);
      run.Reflections.BSFA(r, 1) = 0.0f;
      run.Reflections.FOBS(r, 1) = e[k].I;
      run.Reflections.SIGM(r, 1) = e[k].Sigma;
      // Links entry r to reflection r. A zero here means the entry has no reflection, which the
      // writer refuses.
      run.Reflections.FHASEN(r, 1) = static_cast<float>(r);
    }
  }
  // Runs the writer on the first n entries and returns the lines of the file. The writer puts
  // group sums back into FOBS and SIGM, so call Set_Entries again before another run on the same
  // data.
  std::vector<std::string> Cltr(int n) {
    WRITE_GROUPED_INTENS(run.Limits, run.Model, run.Reflections, run.Messages, run.Read, run.Export, run.Main, n, 1, 1);
    EXPECT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    return Lines_Of_File(dir_ / "abc1_cltr.int");
  }
};

TEST_F(GroupedIntensities, OverlappingPairFormsOneGroup) {
  // The spacing 0.1 is below (0.12 + 0.14)/2 = 0.13, so condition a joins the pair with cw = 1.
  Set_Entries({{20.0f, 0.12f, 100.0f, 3.0f}, {20.1f, 0.14f, 50.0f, 4.0f}});
  const auto l = Cltr(2);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "! Phase No.:   1 Profile matching                Overlapped reflections re-grouped "
                  " -> Obs = j LP F^2                      ");
  EXPECT_EQ(l[1], "(3i4,2f16.5,i4,3f14.4)                  ");
  // The last integer follows the kind of data, not the number of entries: it is 2 here, 1 for
  // moduli and -2 for time of flight.
  EXPECT_EQ(l[2], "  1.54060   0   2    0.8000");
  EXPECT_EQ(l[3], "    8.0000   40.0000");
  // A member that is not the last written of its group carries -1 as intensity but keeps its own
  // deviation.
  EXPECT_EQ(l[4], "   1   0   0        -1.00000         3.00000   1        1.5000        0.0000       20.0000");
  // The last record of the group carries the sum, 100 + 50, and the deviations added in
  // quadrature, sqrt(9 + 16) = 5.
  EXPECT_EQ(l[5], "   2   0   0       150.00000         5.00000   1        3.0000        0.0000       20.1000");
  EXPECT_FLOAT_EQ(run.Reflections.FOBS(2, 1), 150.0f);
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(2, 1), 5.0f);
  orvl::Flush_Unit(Out_Unit);
  const auto out = Lines_Of_File(dir_ / "abc.out");
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[1], " ==> conditions (\"a\" or \"b\") to group peaks in codfiln.int:");
  EXPECT_EQ(out[3], "   a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2  cw =  1.00");
  EXPECT_EQ(out[4], "   b) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))/2 and io(i+1)<isum*ci  ci =  0.20");
}

TEST_F(GroupedIntensities, NarrowPairStaysApart) {
  // Half the summed widths is 0.085, less than the spacing 0.1, so both conditions fail whatever
  // the intensities.
  Set_Entries({{20.0f, 0.08f, 100.0f, 3.0f}, {20.1f, 0.09f, 50.0f, 4.0f}});
  const auto l = Cltr(2);
  ASSERT_EQ(l.size(), 6u);
  // Column 12 follows the three i4 indices, and 32 characters cover the two f16.5 fields,
  // intensity and deviation.
  EXPECT_EQ(l[4].substr(12, 32), "       100.00000         3.00000");
  EXPECT_EQ(l[5].substr(12, 32), "        50.00000         4.00000");
}

TEST_F(GroupedIntensities, WeakNeighbourJoinsByIntensityRule) {
  // Spacing 0.1 within half the summed widths (0.12), beyond cw times it (cw 0.5: 0.06).
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmua = 0.5f;
  struct Case {
    float Second;
    bool Joined;
  };
  // With ci = 0.20 the limit is 100 * 0.20 = 20: an intensity of 10 joins and 30 does not.
  for (const Case c : {Case{10.0f, true}, Case{30.0f, false}}) {
    SCOPED_TRACE(c.Second);
    // Filled anew for each case, because the run before may have left a sum in FOBS and SIGM.
    Set_Entries({{20.0f, 0.12f, 100.0f, 3.0f}, {20.1f, 0.12f, c.Second, 4.0f}});
    const auto l = Cltr(2);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(std::stof(l[4].substr(12, 16)), c.Joined ? -1.0f : 100.0f);
    EXPECT_EQ(std::stof(l[5].substr(12, 16)), c.Joined ? 100.0f + c.Second : c.Second);
  }
  orvl::Flush_Unit(Out_Unit);
  EXPECT_NE(Lines_Of_File(dir_ / "abc.out")[3].find("cw =  0.50"), std::string::npos);
}

TEST_F(GroupedIntensities, ChainBecomesOneGroupAndSingleEntryKeepsItsValues) {
  // Each entry is compared with its neighbour, not with the start of the group: both steps of 0.1
  // are below 0.2, though the ends lie 0.2 apart. The sum is 60 and the deviation sqrt(1 + 4 + 4)
  // = 3.
  Set_Entries({{20.0f, 0.2f, 10.0f, 1.0f}, {20.1f, 0.2f, 20.0f, 2.0f}, {20.2f, 0.2f, 30.0f, 2.0f}});
  auto l = Cltr(3);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[6].substr(12, 32), "        60.00000         3.00000");
  // One entry: its own intensity; zero intensity with zero deviation gets deviation 1.
  Set_Entries({{20.0f, 0.2f, 0.0005f, 0.0f}});
  l = Cltr(1);
  ASSERT_EQ(l.size(), 5u);
  // The intensity 0.0005 is written unchanged; only the zero deviation is replaced by 1, in the
  // file and in SIGM.
  EXPECT_EQ(l[4].substr(12, 32), "         0.00050         1.00000");
  EXPECT_FLOAT_EQ(run.Reflections.SIGM(1, 1), 1.0f);
}

TEST_F(GroupedIntensities, StructureFactorModuliAndVectorsInHeader) {
  run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files::Groups_Amplitudes;
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1).Value = 0.5f;
  Set_Entries({{20.0f, 0.08f, 4.0f, 1.0f}});
  // The number of the propagation vector for this reflection. It becomes the fourth index of the
  // record, which is why the format below starts with 4i4.
  run.Reflections.IHKL(1, 1) = 1;
  const auto l = Cltr(1);
  // Five header lines and one record: the vector count and the vector follow the wavelength line,
  // and the line with Wdt and AsyLim is absent.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_NE(l[0].find(" -> Obs = |F|"), std::string::npos);
  EXPECT_EQ(l[1].substr(0, 22), "(4i4,2f16.5,i4,3f14.4)");
  EXPECT_EQ(l[2], "  1.54060   0   1    0.8000");
  EXPECT_EQ(l[3], "   1");
  EXPECT_EQ(l[4], "  1   0.50000   0.00000   0.00000");
  EXPECT_EQ(l[5].substr(0, 16), "   1   0   0   1");
}

TEST_F(GroupedIntensities, TimeOfFlightReversedWithSumOnGroupStart) {
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Time_Of_Flight;
  // The header gives sin(90/2 degrees) = 0.70711 in the place of the wavelength.
  run.Model.Pattern_Data_Set(1).Items.Bank_Angle = 90.0f;
  run.Model.Phase_Pattern_Data(1, 1).Items.Jtyp = ks::Data_Job::Neutrons_Tof;
  // Entries 1 and 2 overlap; entry 3 stands alone.
  Set_Entries({{10000.0f, 20.0f, 5.0f, 1.0f}, {10010.0f, 20.0f, 7.0f, 1.0f}, {11000.0f, 20.0f, 9.0f, 1.0f}});
  const auto l = Cltr(3);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[1].substr(0, 22), "(3i4,2f16.5,i4,4f14.4)");
  EXPECT_EQ(l[2], "  0.70711   0  -2");
  // Written from the last entry: 3, then 2 (merged, joins the next record), then 1 (sum).
  EXPECT_EQ(l[3].substr(0, 28), "   3   0   0         9.00000");
  EXPECT_EQ(l[4].substr(0, 28), "   2   0   0        -1.00000");
  // Reversing the order moves the sum to entry 1, 5 + 7 = 12, so it still stands on the last
  // record written for its group.
  EXPECT_EQ(l[5].substr(0, 28), "   1   0   0        12.00000");
}

TEST_F(GroupedIntensities, DirectMethodsFiles) {
  run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files::Groups_Pattern_Widths;
  run.Model.RUN_ITEMS.Title = "Cubic test";
  Set_Entries({{20.0f, 0.12f, 100.0f, 3.0f}, {20.1f, 0.14f, 50.0f, 4.0f}, {30.0f, 0.1f, 20.0f, 1.0f}});
  WRITE_GROUPED_INTENS(run.Limits, run.Model, run.Reflections, run.Messages, run.Read, run.Export, run.Main, 3, 1, 1);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto cdr = Lines_Of_File(dir_ / "abc.cdr");
  ASSERT_GE(cdr.size(), 10u);
  EXPECT_EQ(cdr[0], " Template of CDR-file generated by Kestrane: Cubic test");
  EXPECT_EQ(cdr[2], "  4.0000  4.0000  4.0000   90.00   90.00   90.00");
  EXPECT_EQ(cdr[4], "-1");  // P, centric at the origin
  EXPECT_EQ(cdr[5], "SYMMETRY");
  const std::size_t nops = static_cast<std::size_t>(run.Model.Phase_Data_Set(1).Space_Group.Num_Ops);
  // Six lines come before the operators, one line follows for each operator, and five lines close
  // the file.
  ASSERT_EQ(cdr.size(), 6 + nops + 5);
  EXPECT_EQ(cdr[6].substr(0, 5), "X,Y,Z");
  EXPECT_EQ(cdr[6 + nops], "CONTENT");
  // Without a content table the writer puts a placeholder line for the user to edit.
  EXPECT_EQ(cdr[7 + nops], "  7   22     <--- Put here the correct numbers");
  EXPECT_EQ(cdr.back(), "&CONTROL  IPOW=1, RVMIN=1 /");
  const auto pow = Lines_Of_File(dir_ / "abc.pow");
  ASSERT_EQ(pow.size(), 3u);
  // After the intensity come the multiplicity, the size of the group and a flag that is 0 on a
  // merged member and 1 on the record carrying the intensity; then position, d spacing and width.
  EXPECT_EQ(pow[0], "   1   0   0         -1.0000  6  2    0      20.000    4.00000     0.12000");
  EXPECT_EQ(pow[1], "   2   0   0        150.0000  6  2    1      20.100    2.00000     0.14000");
  EXPECT_EQ(pow[2], "   3   0   0         20.0000  6  1    1      30.000    1.33333     0.10000");
  // A content table: atomic numbers and counts.
  run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files::Groups_Pattern;
  // Makes the writer use the content table, so Fe and O appear as atomic numbers 26 and 8 with
  // their counts.
  run.Model.Phase_Data_Set(1).Items.Content_Given = -1;
  run.Model.RUN_ITEMS.N_Content = 2;
  run.Model.RUN_ITEMS.Content_Symbol[0] = "Fe";
  run.Model.RUN_ITEMS.Content_Count[0] = 4;
  run.Model.RUN_ITEMS.Content_Symbol[1] = "O";
  run.Model.RUN_ITEMS.Content_Count[1] = 6;
  WRITE_GROUPED_INTENS(run.Limits, run.Model, run.Reflections, run.Messages, run.Read, run.Export, run.Main, 1, 1, 1);
  const auto cdr2 = Lines_Of_File(dir_ / "abc.cdr");
  EXPECT_EQ(cdr2[7 + nops], "   26    4");
  EXPECT_EQ(cdr2[8 + nops], "    8    6");
  // Groups_Pattern leaves out the width column: 74 characters less 12 gives 62.
  EXPECT_EQ(Lines_Of_File(dir_ / "abc.pow")[0].size(), 62u);
}

TEST_F(GroupedIntensities, EntryWithoutReflectionIsRefused) {
  Set_Entries({{20.0f, 0.12f, 100.0f, 3.0f}});
  run.Reflections.FHASEN(1, 1) = 0.0f;
  // Called directly, since Cltr expects a run without error. The message has to name the entry.
  WRITE_GROUPED_INTENS(run.Limits, run.Model, run.Reflections, run.Messages, run.Read, run.Export, run.Main, 1, 1, 1);
  EXPECT_TRUE(run.Export.Export_Error);
  EXPECT_NE(run.Export.Export_Error_Text.find("entry 1"), std::string::npos);
}

}  // namespace
