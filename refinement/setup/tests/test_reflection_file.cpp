// Tests of the reflections read from a file: entries equal to the generated ones for the
// same reflections, the heading (comment, ATZ), the blocks of a named file, propagation
// vectors, the values of each record layout, and the files that end the run.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

using namespace ks;
using orvl::Hkl_Vector;

namespace {

// SetUp opens messages.txt on this unit and points MESSAGE_UNIT at it, so that a test can read the
// messages back. TearDown returns MESSAGE_UNIT to 6.
constexpr int Message_Unit = 34;

// A test writes an hkl file into the test directory, calls READ_REFLECTIONS, and then checks the
// reflection arrays, listing.txt or messages.txt. Two phases are prepared alike, which lets a test
// place the reflections of phase 2 behind those of phase 1.
class File_Test : public ks::testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(3000, 400, 2);
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1) = Phase_Pattern_Type{};
      // Both phases read intensities from a file unless a test chooses another record layout.
      run.Model.Phase_Pattern_Data(k, 1).Items.Irf = Reflection_List::File_Intensities;
      run.Reflections.NREF(k, 1) = 0;
      run.Model.NATM(k) = 0;
      for (std::int32_t s = 1; s <= 97; ++s) run.Model.PHASE_PARAMS(k, s, 1) = {};
      orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(k).Space_Group);
      // A cubic cell of 4 Angstroms keeps expected positions easy to work out by hand: s = sqrt(h²
      // + k² + l²) / 8.
      orvl::Set_Cell_Metrics({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, run.Model.Phase_Data_Set(k).Cell);
      run.Model.KVEC_PARAMS(k, 1, 1).Value = run.Model.KVEC_PARAMS(k, 1, 2).Value =
          run.Model.KVEC_PARAMS(k, 1, 3).Value = 0.0f;
    }
    for (std::int32_t s = 1; s <= 13; ++s) run.Model.GLOBAL_PARAMS(s, 1).Value = 0.0f;
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    it.Lambda1 = it.Lambda2 = 1.5406f;
    it.Thmin = 10.0f;
    it.Thmax = 100.0f;
    it.Step = 0.05f;
    it.Wdt = 8.0f;
    it.Cthm = 0.8f;
    run.Profile_Work.UVW_LAMBDA(1, 1) = run.Profile_Work.UVW_LAMBDA(2, 1) = 0.0f;
    run.Profile_Work.UVW_LAMBDA(3, 1) = 0.01f;
    run.Model.PHASE_PARAMS(1, Phase_Slot::W, 1).Value = 0.01f;
    Open_Listing();
    // Replace empties the file for each test, so a message found there was written by the test at
    // hand.
    orvl::Open_Unit(Message_Unit, (dir / "messages.txt").string(), orvl::Unit_Status::Replace,
                    orvl::Unit_Action::Write);
    run.Messages.MESSAGE_UNIT = Message_Unit;
  }
  // The message unit and both phases go back to their defaults before the base class does its own
  // clearing up.
  void TearDown() override {
    run.Messages.MESSAGE_UNIT = 6;
    for (std::int32_t k = 1; k <= 2; ++k) {
      run.Model.Phase_Data_Set(k).Items = Phase_Items_Type{};
      run.Model.Phase_Pattern_Data(k, 1) = Phase_Pattern_Type{};
      run.Reflections.NREF(k, 1) = 0;
    }
    Setup_Test::TearDown();
  }
  std::string Messages() {
    // The unit is still open at this point, so text held in its buffer would be missing from the
    // file without the flush.
    orvl::Flush_Unit(Message_Unit);
    return Read("messages.txt");
  }
  // The number i counts through the whole list of pattern 1, not within a phase. With three
  // reflections in phase 1, the first one of phase 2 is entry 4.
  Hkl_Vector Indices(std::int32_t i) { return Decode_Reflection_Code(run.Reflections.IREFS(i, 1)).H; }
};

// The default file of the phase ("run1.hkl"): a comment heading gives way to the next line,
// which sets ATZ; intensity 1 makes every entry the one the generator stores for the same
// reflection; a record beyond the limit is skipped and the records after a text line are
// not read.
TEST_F(File_Test, EntriesMatchTheGeneratedOnes) {
  GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  const std::int32_t n = run.Reflections.NREF(1, 1);
  // A handful of reflections is required, since the comparison below would pass without testing
  // anything on an empty list.
  ASSERT_GT(n, 5);
  // The generated values are copied out because READ_REFLECTIONS stores its own in the same
  // arrays.
  struct Entry {
    Hkl_Vector h;
    std::int32_t mult;
    std::array<float, 4> refs;
    float halfg;
  };
  std::vector<Entry> generated;
  std::string body = "Reflections of phase 1\n! comment line\nATZ:  321.5   from the structure\n";
  for (std::int32_t i = 1; i <= n; ++i) {
    generated.push_back({Indices(i),
                         run.Reflections.MLT(i, 1),
                         {run.Reflections.REFS(i, Refl_Col::Fwhm, 1), run.Reflections.REFS(i, Refl_Col::Position, 1),
                          run.Reflections.REFS(i, Refl_Col::Geometric_Factor, 1), run.Reflections.REFS(i, Refl_Col::Sin2_Theta, 1)},
                         run.Profile_Work.HALFG(i, 1)});
    const Hkl_Vector h = Indices(i);
    body += std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]) + " " +
            std::to_string(run.Reflections.MLT(i, 1)) + " 1.0\n";
  }
  body += "9 9 9 6 1.0\n";  // beyond the limit of s
  body += "end of list\n1 0 0 6 1.0\n";
  Write("run1.hkl", body);
  // With the count cleared, the n found after the call can come only from the reader.
  run.Reflections.NREF(1, 1) = 0;
  READ_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  ASSERT_EQ(run.Reflections.NREF(1, 1), n);
  for (std::int32_t i = 1; i <= n; ++i) {
    const Entry& e = generated[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(Indices(i), e.h) << i;
    EXPECT_EQ(run.Reflections.MLT(i, 1), e.mult);
    // The four saved values are picked by their offset from Fwhm. This relies on the columns Fwhm,
    // Position, Geometric_Factor and Sin2_Theta being consecutive and in the order in which refs
    // was filled.
    for (std::int32_t c = Refl_Col::Fwhm; c <= Refl_Col::Sin2_Theta; ++c)
      EXPECT_FLOAT_EQ(run.Reflections.REFS(i, c, 1), e.refs[static_cast<std::size_t>(c - Refl_Col::Fwhm)]) << i;
    EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(i, 1), e.halfg);
  }
  EXPECT_FLOAT_EQ(run.Model.Phase_Data_Set(1).Items.ATZ, 321.5f);
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => Given Laue symmetry m-3m Indices are read from file"), std::string::npos);
  EXPECT_NE(out.find(" => The Number of Reflections read for phase  1 and pattern#   1 is: " +
                     orvl::Fortran_Write("(i6)", n)),
            std::string::npos);
  EXPECT_NE(out.find("ended at line " + std::to_string(n + 5)), std::string::npos);
}

// A named file: the block of the phase's number, its title, then records of A and B.
TEST_F(File_Test, NamedFileBlockAndPartialStructureFactors) {
  run.Model.Phase_Pattern_Data(2, 1).Hkl_File = (dir / "blocks.hkl").string();
  run.Model.Phase_Pattern_Data(2, 1).Items.Irf = Reflection_List::File_Structure_Factors;
  // This number selects the block of the file: "Phase No.:  2" and not the block before it, whose
  // values of 9.0 would give a wrong block away.
  run.Model.Phase_Data_Set(2).Items.Hkl_Phase = 2;
  Write("blocks.hkl", "Phase No.:  1\ntitle one\n1 0 0 6 9.0 9.0\nPhase No.:  2\ntitle two\n1 1 0 12 0.5 -0.25\n");
  // Phase 1 is given three reflections that were never read, which moves the segment of phase 2 to
  // entry 4.
  run.Reflections.NREF(1, 1) = 3;
  READ_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 2);
  ASSERT_EQ(run.Reflections.NREF(2, 1), 1);  // only the record of block 2
  EXPECT_EQ(Indices(4), (Hkl_Vector{1, 1, 0}));
  EXPECT_FLOAT_EQ(run.Reflections.ASFA(4, 1), 0.5f);
  EXPECT_FLOAT_EQ(run.Reflections.BSFA(4, 1), -0.25f);
  EXPECT_NE(Read("listing.txt").find(" => Reflections file name: "), std::string::npos);
}

// A profile-matching phase of Jbt -2 with Irf 2 starts from the square of the modulus read.
TEST_F(File_Test, ModulusIsSquaredForProfileMatching) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(-2);
  // The fixed heading is two lines, and the record holds h, k, l, the multiplicity and the
  // modulus. The modulus 3 has to appear in FF as 9.
  Write("run1.hkl", "t\nt\n1 1 0 12 3.0\n");
  READ_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  ASSERT_EQ(run.Reflections.NREF(1, 1), 1);
  EXPECT_FLOAT_EQ(run.Reflections.FF(1, 1), 9.0f);
}

// Satellites: the count line (I3 after 31 columns), the vectors compared with the phase's,
// the vector number of each record.
TEST_F(File_Test, SatelliteRecordsTakeTheirVector) {
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 3).Value = 0.5f;
  // The file gives 0.5001 where the phase has 0.5, which brings a warning but does not end the
  // run. In the records the vector number follows the indices: 0 0 0 1 is the satellite of vector
  // 1 at the origin, and 1 0 0 0 is a fundamental reflection.
  Write("run1.hkl", "t\nt\n Number of propagation vectors:  1\n1 0.0 0.0 0.5001\n0 0 0 1 2 1.0\n1 0 0 0 6 1.0\n");
  READ_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
  ASSERT_EQ(run.Reflections.NREF(1, 1), 2);
  // The reader puts the entries in order of position: s is 0.0625 for the satellite and 0.125 for
  // 1 0 0.
  EXPECT_EQ(run.Reflections.IHKL(1, 1), 1);  // 0 0 1/2 comes first
  // With s = 0.0625 the position is about 11.051 degrees. The vector of the file would move it by
  // about 0.002 degrees, more than the tolerance, so the check also shows that the phase's own
  // vector is used.
  EXPECT_NEAR(run.Reflections.REFS(1, Refl_Col::Position, 1),
              2.0f * std::asin(1.5406f * 0.5f * 0.5f / 4.0f) * 180.0f / 3.14159265f, 1e-3f);
  EXPECT_NE(Messages().find("Warning! difference between read and supplied K-vectors:"), std::string::npos);
}

// One file that must end the run. The flag named chooses between the phase's Hkl_File and the
// default run1.hkl, a null file means that none is written, and message is a regular expression.
struct Stop_Case {
  const char* name;
  bool named;
  const char* file;
  const char* message;
};

class File_Stop_Test : public File_Test, public ::testing::WithParamInterface<Stop_Case> {};

TEST_P(File_Stop_Test, EndsTheRun) {
  const Stop_Case& c = GetParam();
  // With one vector in the phase, the reader has a count and a vector number to check the file
  // against.
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  if (c.named) run.Model.Phase_Pattern_Data(1, 1).Hkl_File = (dir / "named.hkl").string();
  // A null file leaves the path without a file, which is how the two opening errors are brought
  // about.
  if (c.file != nullptr) Write(c.named ? "named.hkl" : "run1.hkl", c.file);
  const std::string text =
      ks::test::Messages_Of_Stopped_Run(Message_Unit, [&] { READ_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1); });
  // The expression may match anywhere in the text. The cases use (.|\n)* to span lines because a
  // plain dot does not match a line break.
  EXPECT_TRUE(std::regex_search(text, std::regex(c.message))) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, File_Stop_Test,
    ::testing::Values(Stop_Case{"NamedMissing", true, nullptr, "Error opening the file .*named.hkl"},
                      Stop_Case{"NoBlock", true, "Phase No.:  3\nt\n", "Error reading the phase number in file:"},
                      Stop_Case{"WrongCount", false, "t\nheading line\n Number of propagation vectors:  2\n",
                                "Header: heading line(.|\n)*Wrong number of k-vectors"},
                      Stop_Case{"WrongVectorNumber", false,
                                "t\nt\n Number of propagation vectors:  1\n1 0 0 0.5\n1 0 0 3 6 1.0\n",
                                "at line 5(.|\n)*Wrong k-vector number"},
                      Stop_Case{"DefaultMissing", false, nullptr, "Error opening a \\(hkl\\)-file"}),
    [](const ::testing::TestParamInfo<Stop_Case>& i) { return std::string(i.param.name); });

}  // namespace
