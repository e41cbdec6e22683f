// Merging of equivalent reflections: groups, means and the internal R-factor of a cubic set
// against cctbx (tools/merge_reference), the separation of non-equivalent reflections of equal
// d and their sigma, the Friedel choice, and the magnetic merge with its merged intensity file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/tests/intensity_test_support.hpp"

namespace ks {
namespace {

using intensity_test::Lines_Of;
using intensity_test::Read_File;

// Holds one reflection as the tests hand it to Fourier_File, which writes it to unit 9 in the
// record layout that MERGE_FOU_EQUIVALENTS reads. The merge puts its result back under the same
// file name and its counts and group summaries in a .mrg listing, and the tests check both. The
// magnetic tests do not use this record: they place reflections directly in the run columns and
// read back the merged intensity file of MERGE_MAG_EQUIVALENTS.
struct Fou_Record {
  int H, K, L;
  float Fobs, Sigma, Stl;
};

class Merge_Test : public intensity_test::Intensity_Test {
 protected:
  // Leaves unit 9 open and flushed, since the merge takes the unit number and not a path. The
  // first value is written as 10 + Fobs and the phase as 45, so a mix-up of calculated and
  // observed columns would show. The function returns void because ASSERT_EQ requires it.
  void Fourier_File(const std::vector<Fou_Record>& records) {
    ASSERT_EQ(orvl::Open_Unit(9, (dir_ / "run.fou").string(), orvl::Unit_Status::Replace, orvl::Unit_Action::Readwrite),
              orvl::Iostat_OK);
    for (const auto& r : records)
      (void)orvl::Unit_Write(9, "(3I4,5F14.6,A)", r.H, r.K, r.L, 10.0f + r.Fobs, 45.0f, r.Fobs, r.Sigma, r.Stl,
                             "     ");
    (void)orvl::Flush_Unit(9);
  }
  // The unit is closed first so that the file on disk is complete. This also frees unit 9 for
  // another Fourier_File call in the same test.
  std::vector<std::string> Merged_Fourier() {
    orvl::Close_Unit(9);
    return Lines_Of(Read_File(dir_ / "run.fou"));
  }
  /// The number after the text of a count or statistics line of the listing.
  static float Listed(const std::string& listing, const std::string& text) {
    const auto at = listing.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    // The number is taken from the eight characters after the text, and std::stof skips its
    // leading blanks. A missing text gives -1, which no count or percentage in these tests can
    // equal.
    return at == std::string::npos ? -1.0f : std::stof(listing.substr(at + text.size(), 8));
  }
};

TEST_F(Merge_Test, FourierMergeAgreesWithCctbx) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/merge_cctbx.txt");
  ASSERT_TRUE(in.good());
  std::vector<Fou_Record> records;
  // The merged file may list any member of a group as its representative. This map leads from that
  // member to the group index under which the reference mean is stored.
  std::map<std::array<int, 3>, std::array<int, 3>> asu;  // reflection -> cctbx group index
  struct Group { float Mean, Sigma; int N; };
  std::map<std::array<int, 3>, Group> groups;
  double rint = 0.0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    // R lines carry a reflection and its group index, G lines the mean, sigma and size of a group,
    // and the RINT line the internal R-factor as a fraction.
    if (tag == "R") {
      Fou_Record r{};
      std::array<int, 3> a{};
      s >> r.H >> r.K >> r.L >> r.Fobs >> r.Sigma >> r.Stl >> a[0] >> a[1] >> a[2];
      records.push_back(r);
      asu[{r.H, r.K, r.L}] = a;
    } else if (tag == "G") {
      std::array<int, 3> a{};
      Group g{};
      s >> a[0] >> a[1] >> a[2] >> g.Mean >> g.Sigma >> g.N;
      groups[a] = g;
    } else if (tag == "RINT") {
      s >> rint;
    }
  }
  // Guards against a truncated or changed reference file, which would otherwise make the later
  // comparisons meaningless.
  ASSERT_EQ(records.size(), 21u);
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
  Fourier_File(records);
  MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, 9, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  const auto lines = Merged_Fourier();
  ASSERT_EQ(lines.size(), groups.size());
  std::map<std::array<int, 3>, int> seen;
  for (const auto& line : lines) {
    int h = 0, k = 0, l = 0;
    float fobs = 0.0f, fcalc = 0.0f, phase = 0.0f;
    // Merged records have their own layout, with Fobs before Fcalc and the phase last, unlike the
    // records that Fourier_File writes.
    ASSERT_EQ(orvl::Fortran_Read(line, "(3I4,2F14.8,F12.4)", h, k, l, fobs, fcalc, phase), orvl::Iostat_OK);
    // The lookup throws if the merge lists a reflection that was not in the input.
    const auto a = asu.at({h, k, l});
    ++seen[a];
    EXPECT_NEAR(fobs, groups.at(a).Mean, 2e-4 * groups.at(a).Mean) << h << " " << k << " " << l;
    EXPECT_FLOAT_EQ(phase, 45.0f);
  }
  // Together with the equal line count above, one line per group shows that no group was split and
  // none was lost.
  for (const auto& [a, n] : seen) EXPECT_EQ(n, 1) << "group listed twice";
  const std::string listing = File(".mrg");
  EXPECT_NEAR(Listed(listing, " => R-internal for equivalent reflections (%): "), 100.0 * rint, 0.006);
  EXPECT_EQ(Listed(listing, " => Number of reflections read               : "), 21.0f);
  EXPECT_EQ(Listed(listing, " => Number of equivalent          reflections: "), 21.0f);
  // 21 reflections fall into 7 groups, so the count of equivalents includes every member and not
  // only the surplus ones.
  EXPECT_EQ(Listed(listing, " => Number of valid independent   reflections: "), 7.0f);
  // Reflections without partners keep their own sigma; cctbx lists none here.
  EXPECT_NE(listing.find("DATA REDUCTION FILE"), std::string::npos);
}

TEST_F(Merge_Test, EqualDNonEquivalentReflectionsStaySeparateAndKeepTheirOwnSigma) {
  // 333 and 511 of a cubic group share sin(theta)/lambda; the second 333 sorts after 511.
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
  // Both reflections have h2 + k2 + l2 = 27. Sorted by the last column, the three of the 100
  // family take positions 1 to 3, then come 333, 511 and -333 at 4, 5 and 6, so the members of 333
  // are not adjacent.
  Fourier_File({{3, 3, 3, 100.0f, 1.0f, 0.5196f}, {5, 1, 1, 400.0f, 50.0f, 0.5196f}, {-3, 3, 3, 104.0f, 1.0f, 0.5196f},
                {1, 0, 0, 10.0f, 1.0f, 0.1f}, {0, 1, 0, 10.0f, 1.0f, 0.1f}, {0, 0, 1, 10.0f, 1.0f, 0.1f}});
  MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, 9, 1);
  ASSERT_FALSE(run.Intensities.Intensities_Error);
  const auto lines = Merged_Fourier();
  ASSERT_EQ(lines.size(), 3u);
  const std::string listing = File(".mrg");
  // The summary of 333: two members at positions 4 and 6, mean 102, sigma the larger of the
  // mean member sigma (1 + 1) / 1 and the deviation 2: the sigma of 511 does not enter.
  EXPECT_NE(listing.find(orvl::Fortran_Write("(A,3I4,3I6,2F12.3)", "   =>", 3, 3, 3, 2, 4, 6, 102.0f, 2.0f)),
            std::string::npos)
      << listing;
  // A group of one has no n - 1 to divide by and keeps its sigma of 50. The three integers after
  // the indices are the member count and the first and last position.
  EXPECT_NE(listing.find(orvl::Fortran_Write("(A,3I4,3I6,2F12.3)", "   =>", 5, 1, 1, 1, 5, 5, 400.0f, 50.0f)),
            std::string::npos);
  // Three members of sigma 1: the sigma of the mean is at least 3/2.
  EXPECT_NE(listing.find(orvl::Fortran_Write("(A,3I4,3I6,2F12.3)", "   =>", 1, 0, 0, 3, 1, 3, 10.0f, 1.5f)),
            std::string::npos);
  // The average runs over groups and not over members: 53.5 / 3 is about 17.83.
  EXPECT_NEAR(Listed(listing, " => Average sigfob  equivalent reflections   : "), (2.0f + 50.0f + 1.5f) / 3.0f, 0.005f);
}

TEST_F(Merge_Test, FriedelMatesMergeUnlessTheFirstPatternIsJobZero) {
  orvl::Set_SpaceGroup("P 4", run.Model.Phase_Data_Set(1).Space_Group);
  for (const int job : {0, 1}) {
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(job);
    // The fourfold axis of P 4 turns 1 2 3 into -2 1 3, so these two merge in both runs. The
    // reflection -1 -2 -3 is related only as a Friedel mate, which leaves two groups for job 0 and
    // one for job 1.
    Fourier_File({{1, 2, 3, 50.0f, 1.0f, 0.4f}, {-1, -2, -3, 60.0f, 1.0f, 0.4f}, {-2, 1, 3, 52.0f, 1.0f, 0.4f}});
    MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, 9, 1);
    EXPECT_EQ(Merged_Fourier().size(), job == 0 ? 2u : 1u) << job;
  }
}

TEST_F(Merge_Test, UnreadableFourierRecordIsReportedAndTheFileKept) {
  orvl::Set_SpaceGroup("P 1", run.Model.Phase_Data_Set(1).Space_Group);
  Fourier_File({{1, 0, 0, 5.0f, 1.0f, 0.1f}});
  (void)orvl::Write_Record(9, "   1   x   0  garbage");
  MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, 9, 1);
  EXPECT_TRUE(run.Intensities.Intensities_Error);
  EXPECT_NE(run.Intensities.Intensities_Error_Text.find("run.fou, line 2"), std::string::npos)
      << run.Intensities.Intensities_Error_Text;
  // Both original records are still there, so a failed read must not have replaced the file with a
  // partial merge.
  EXPECT_EQ(Merged_Fourier().size(), 2u);
}

TEST_F(Merge_Test, EmptyFourierFileGivesZeroCounts) {
  orvl::Set_SpaceGroup("P 1", run.Model.Phase_Data_Set(1).Space_Group);
  Fourier_File({});
  MERGE_FOU_EQUIVALENTS(run.Model, run.Messages, run.Intensities, 9, 1);
  EXPECT_TRUE(Merged_Fourier().empty());
  const std::string listing = File(".mrg");
  EXPECT_EQ(Listed(listing, " => Number of valid independent   reflections: "), 0.0f);
  // With no groups the average would be 0 / 0; the listing has to show zero instead.
  EXPECT_EQ(Listed(listing, " => Average sigfob  equivalent reflections   : "), 0.0f);
}

class Mag_Merge_Test : public intensity_test::Intensity_Test {
 protected:
  void SetUp() override {
    Intensity_Test::SetUp();
    orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
    run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
    // The trailing blanks are intentional: the first line of the merged file is expected without
    // them.
    run.Model.RUN_ITEMS.Title = "Magnetic merge   ";
    run.Model.Phase_Pattern_Data(1, 1).Items.Lambda = 1.2f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1).Value = 2.0f;  // Scale: Icalc = 2 FF CORR
  }
};

TEST_F(Mag_Merge_Test, GroupsNeedEquivalenceAndEqualCalculatedIntensity) {
  run.Reflections.NREF_INT(1, 1) = 6;
  // Equivalent 100 and 010 with equal Icalc merge; 001 has another Icalc; 333 and 511 have
  // equal d and equal Icalc but are not equivalent; a code of -1 takes the scale of code 1.
  Put(Slot(1), 1, 0, 0, 20.0f, 1.0f, 5.0f, 0.1f, 1);
  Put(Slot(2), 0, 1, 0, 22.0f, 1.0f, 5.0f, 0.1f, -1);
  Put(Slot(3), 0, 0, 1, 30.0f, 1.0f, 7.0f, 0.1f, 1);
  Put(Slot(4), 3, 3, 3, 40.0f, 1.0f, 9.0f, 0.52f, 1);
  Put(Slot(5), 5, 1, 1, 44.0f, 1.0f, 9.0f, 0.52f, 1);
  // This reflection makes a fifth unique one in the listing and in RF, while the merged file holds
  // four records after its four header lines.
  Put(Slot(6), 2, 0, 0, 0.0f, 1.0f, 0.004f, 0.2f, 1);  // Icalc 0.008: listed, not in the merged file
  // Starts at a value the quotient of absolute differences cannot take, so an RF that was never
  // stored is noticed.
  float rf = -1.0f;
  MERGE_MAG_EQUIVALENTS(run.Limits, run.Model, run.Reflections, run.Messages, run.Intensities, 1, 1, rf);
  ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  // The merged file is written through this unit, so it is closed before the file is read.
  orvl::Close_Unit(Int_File_Unit);
  const std::string base = "run_1_1";
  const auto merged = Lines_Of(Read_File(dir_ / (base + "_merged.int")));
  ASSERT_EQ(merged.size(), 4u + 4u);
  EXPECT_EQ(merged[0], "Magnetic merge");
  EXPECT_EQ(merged[1], "(3i4,2f13.4,i3,4f8.4)");
  EXPECT_EQ(merged[2], "!  Lambda  Itypdata  iPow ");
  EXPECT_EQ(merged[3], orvl::Fortran_Write("(F8.4,2I8)", 1.2f, 0, 0));
  // Reflections 100 and 010 give the mean (20 + 22) / 2 = 21 and the sigma (1 + 1) / (2 - 1) = 2,
  // which exceeds the deviation of 1. The calculated value is 2 * 5 = 10.
  EXPECT_EQ(merged[4], orvl::Fortran_Write("(3I4,2F13.4,I3,4F8.4)", 1, 0, 0, 21.0f, 2.0f, 1, 10.0f, 0.1f));
  const std::string listing = Read_File(dir_ / (base + ".mrg"));
  EXPECT_NE(listing.find(orvl::Fortran_Write("(3I4,2F13.4,I3,4F8.4)", 2, 0, 0, 0.0f, 1.0f, 1, 0.008f, 0.2f)),
            std::string::npos);
  // RF over the five unique reflections: |21-10| + |30-14| + |40-18| + |44-18| + |0-0.008|.
  EXPECT_NEAR(rf, 100.0f * (11.0f + 16.0f + 22.0f + 26.0f + 0.008f) / (21.0f + 30.0f + 40.0f + 44.0f), 1e-3f);
  EXPECT_NE(listing.find(" => RF-factor (obs-calc) after averaging     : "), std::string::npos);
}

TEST_F(Mag_Merge_Test, PropagationVectorsGiveTheirColumnsAndAFormatThatReadsTheRecords) {
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  // The last index selects the component, so the vector is 0 0 0.5, as the sixth line of the file
  // repeats.
  run.Model.KVEC_PARAMS(1, 1, 3).Value = 0.5f;
  run.Reflections.NREF_INT(1, 1) = 2;
  // The calculated intensity is 2 * 600 = 1200. It fits the F8.2 field of this layout, whereas
  // F8.4 would need nine characters and print asterisks.
  Put(Slot(1), 1, 0, 0, 1500.0f, 2.0f, 600.0f, 0.12f, 1, 1);
  Put(Slot(2), 0, 0, 2, 80.0f, 1.0f, 30.0f, 0.2f, 1, 0);
  float rf = 0.0f;
  MERGE_MAG_EQUIVALENTS(run.Limits, run.Model, run.Reflections, run.Messages, run.Intensities, 1, 1, rf);
  orvl::Close_Unit(Int_File_Unit);
  const auto merged = Lines_Of(Read_File(dir_ / "run_1_1_merged.int"));
  ASSERT_EQ(merged.size(), 6u + 2u);
  EXPECT_EQ(merged[4], "    1");
  EXPECT_EQ(merged[5], orvl::Fortran_Write("(I5,3F10.5)", 1, 0.0f, 0.0f, 0.5f));
  // Read back with its own format text, the record gives Icalc, sin(theta)/lambda and h1 h2 h3.
  int h = 0, k = 0, l = 0, ivk = 0, cod = 0;
  float obs = 0, sig = 0, icalc = 0, stl = 0, h1 = 0, h2 = 0, h3 = 0;
  // The second line of the file serves as the format here, so this fails if the announced layout
  // and the written records differ.
  ASSERT_EQ(orvl::Fortran_Read(merged[6], merged[1], h, k, l, ivk, obs, sig, cod, icalc, stl, h1, h2, h3),
            orvl::Iostat_OK);
  EXPECT_EQ(ivk, 1);
  EXPECT_FLOAT_EQ(icalc, 1200.0f);
  EXPECT_FLOAT_EQ(stl, 0.12f);
  // h3 is l plus the third component of the vector, 0 + 0.5, while h1 stays 1 because the first
  // component is zero.
  EXPECT_FLOAT_EQ(h3, 0.5f);
  EXPECT_FLOAT_EQ(h1, 1.0f);
  // A fundamental reflection lists its own indices as h1 h2 h3.
  EXPECT_EQ(merged[7], orvl::Fortran_Write("(4I4,2F13.4,I3,F8.2,F8.4,3F8.2)", 0, 0, 2, 0, 80.0f, 1.0f, 1, 60.0f, 0.2f,
                                           0.0f, 0.0f, 2.0f));
}

TEST_F(Mag_Merge_Test, FileNamesCarryTwoDigitsFromTen) {
  run.Model.NPHASE = 10;
  // SetUp gives a space group to phase 1 only, so phase 10 needs its own copy before the merge.
  run.Model.Phase_Data_Set(10).Space_Group = run.Model.Phase_Data_Set(1).Space_Group;
  float rf = 0.0f;
  MERGE_MAG_EQUIVALENTS(run.Limits, run.Model, run.Reflections, run.Messages, run.Intensities, 1, 10, rf);
  orvl::Close_Unit(Int_File_Unit);
  // The phase number comes before the pattern number in the name. No reflections are placed in
  // this test, and both files are still expected.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "run_10_1.mrg"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "run_10_1_merged.int"));
}

}  // namespace
}  // namespace ks
