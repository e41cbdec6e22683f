// The electron-diffraction file: keywords and their read errors, the plane lines with
// their centrings, labels and reference angles, the scaling by the camera constant and
// the order of the planes.
#include <cmath>

#include <fstream>
#include <iterator>

#include "library/text/file_units.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

// Feeds lines to Read_ED_File through a real file on unit 26. The model lives as long as the test,
// so a second Read_ED in one test meets the values that the first one left.
class ED_File : public test::Viewer_Test {
 protected:
  /// The refusal of the file, empty when it read.
  std::string Read_ED(const std::vector<std::string>& lines) {
    const std::string path = Write("p.eld", lines);
    // The reader is given a unit number, so the file has to be open beforehand. Closing it
    // afterwards frees unit 26 for the next call in the same test. The refusals quote the short
    // name passed along, not the path in the test folder.
    EXPECT_EQ(orvl::Open_Unit(26, path, orvl::Unit_Status::Old, orvl::Unit_Action::Read), orvl::Iostat_OK);
    const std::string fault = Read_ED_File(model_, 26, "p.eld");
    orvl::Close_Unit(26);
    return fault;
  }
  // Planes count from 1 here, as in their labels, so Plane(1) is ED_Planes[0] and n must be at
  // least 1.
  const ED_Plane& Plane(int32_t n) const { return model_.ED_Planes[static_cast<std::size_t>(n - 1)]; }
  /// The planes read and the file's values, as a text that tells two readings apart.
  std::string Planes_Text() const {
    // std::to_string writes six decimals, so smaller differences do not show. Labels are not part
    // of the text either.
    std::string t = std::to_string(model_.Camera_Constant) + " " + std::to_string(model_.Ang_Tol) + " " +
                    std::to_string(model_.Rec_Tol) + " " + std::to_string(model_.Max_Unindexed) + "\n";
    for (int32_t i = 1; i <= model_.N_ED_Planes; ++i)
      t += std::to_string(Plane(i).U1) + " " + std::to_string(Plane(i).U2) + " " + std::to_string(Plane(i).Angle) + " " +
           std::to_string(Plane(i).Ref_Angle) + " " + Plane(i).Centring + "\n";
    return t;
  }
};

TEST_F(ED_File, ThreeNumbersMakeAPrimitivePlaneScaledByTheCameraConstant) {
  // The keywords stand in different cases on purpose, and both must be recognised. The constant 2
  // turns 1.5 and 2.0 into 3 and 4 but leaves the angle alone.
  Read_ED({"# a comment", "CAMERA_CONSTANT 2", "reciprocal_bases", "1.5 2.0 90"});
  ASSERT_EQ(model_.N_ED_Planes, 1);
  EXPECT_FLOAT_EQ(Plane(1).U1, 3.0f);
  EXPECT_FLOAT_EQ(Plane(1).U2, 4.0f);
  EXPECT_FLOAT_EQ(Plane(1).Angle, 90.0f);
  EXPECT_FLOAT_EQ(Plane(1).Ref_Angle, 0.0f);
  EXPECT_EQ(Plane(1).Centring, 'P');
  EXPECT_EQ(Plane(1).State, -1);
  EXPECT_EQ(model_.ED_Labels[0], orvl::Pad_Text(" Input plane number:   1", 80));
}

TEST_F(ED_File, CentringsAndLabels) {
  struct Case {
    std::string Line;
    float U1, U2, Angle, Ref;
    char Centring;
    std::string Label;
  };
  // For "c" the expected values are those of a 2 by 2 square with a point at its centre: side 2,
  // half diagonal sqrt(2), 45 degrees between them, whatever the 60 in the line. "L" doubles the
  // first length only. Both end as 'P', while a given "p" keeps its case. The unknown "x" leaves
  // lengths and angle at zero but keeps the reference angle and the letter.
  const std::vector<Case> cases = {
      {"1.0 1.0 60 0 c ! Zone [0 1 1]", 2.0f, std::sqrt(2.0f), 45.0f, 0.0f, 'P', " zone [0 1 1]"},
      {"2.0 3.0 70 5 L", 4.0f, 3.0f, 70.0f, 5.0f, 'P', " Input plane number:   1"},
      {"2.0 3.0 70 5 p", 2.0f, 3.0f, 70.0f, 5.0f, 'p', " Input plane number:   1"},
      {"2.0 3.0 70 5", 2.0f, 3.0f, 70.0f, 5.0f, 'P', " Input plane number:   1"},
      {"3.0 3.0 90 7 x", 0.0f, 0.0f, 0.0f, 7.0f, 'x', " Input plane number:   1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    Read_ED({"reciprocal_bases", c.Line});
    // Each case reads into the same model, so a count of 1 also shows that the planes of the
    // previous reading are not added to.
    ASSERT_EQ(model_.N_ED_Planes, 1);
    EXPECT_FLOAT_EQ(Plane(1).U1, c.U1);
    EXPECT_FLOAT_EQ(Plane(1).U2, c.U2);
    EXPECT_FLOAT_EQ(Plane(1).Angle, c.Angle);
    EXPECT_FLOAT_EQ(Plane(1).Ref_Angle, c.Ref);
    EXPECT_EQ(Plane(1).Centring, c.Centring);
    EXPECT_EQ(model_.ED_Labels[0], orvl::Pad_Text(c.Label, 80));
  }
}

TEST_F(ED_File, PlanesWithoutAReferenceAngleGoOnByTenDegrees) {
  // Only the first plane gives its angle; the others each add 10 to the one before, which makes 5,
  // 15 and 25.
  Read_ED({"reciprocal_bases", "1 1 90 5", "2 2 90", "3 3 90"});
  ASSERT_EQ(model_.N_ED_Planes, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(Plane(i).Ref_Angle, 5.0f + 10.0f * float(i - 1));
}

TEST_F(ED_File, ReferenceAnglesOfARunOfPlanesStartAtZero) {
  // With no angle given at all the run is 0, 10 and 20.
  Read_ED({"reciprocal_bases", "1 1 90", "1 2 90", "1 3 90"});
  ASSERT_EQ(model_.N_ED_Planes, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(Plane(i).Ref_Angle, 10.0f * float(i - 1));
}

TEST_F(ED_File, PlanesAreOrderedByTheFirstLengthThenTheFirstRunByTheSecond) {
  Read_ED({"reciprocal_bases", "1.0 3 90", "1.0 1 90", "2.0 0 90", "1.0 2 90"});
  ASSERT_EQ(model_.N_ED_Planes, 4);
  // Three planes share the first length 1.0 and come in the file with second lengths 3, 1 and 2,
  // so they must be rearranged. The plane of length 2.0 goes last although its second length, 0,
  // is the smallest.
  const std::vector<std::pair<float, float>> expected = {{1.0f, 1}, {1.0f, 2}, {1.0f, 3}, {2.0f, 0}};
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(Plane(i).U1, expected[static_cast<std::size_t>(i - 1)].first);
    EXPECT_FLOAT_EQ(Plane(i).U2, expected[static_cast<std::size_t>(i - 1)].second);
  }
  // The labels keep the order of the file.
  EXPECT_EQ(model_.ED_Labels[2], orvl::Pad_Text(" Input plane number:   3", 80));
}

TEST_F(ED_File, AValueCutShortIsListedAndItsDefaultUsed) {
  // A value other than the default is set first, so the 1.0 expected below proves that the reader
  // wrote the default.
  model_.Camera_Constant = 5.0f;
  // A keyword with no value after it is no refusal: the returned text is empty, the error goes to
  // the console and the lines that follow are still read.
  EXPECT_EQ(Read_ED({"camera_constant", "max_unindexed 7", "angular_tolerance", "reciprocal_length_tolerance 0.01"}), "");
  EXPECT_EQ(model_.Camera_Constant, 1.0f);
  EXPECT_EQ(model_.Max_Unindexed, 7);
  EXPECT_EQ(model_.Ang_Tol, 3.0f);
  EXPECT_FLOAT_EQ(model_.Rec_Tol, 0.01f);
  EXPECT_TRUE(Console_Has(" => Error reading camera_constant, line-> camera_constant"));
  EXPECT_TRUE(Console_Has(" => Error reading angular_tolerance, line-> angular_tolerance"));
}

// A value or a plane that holds a word that is no number is refused naming the file and the
// line, never read as the default nor taken for the end of the planes.
TEST_F(ED_File, AWordThatIsNoNumberIsRefusedAtItsLine) {
  // Comment lines and the reciprocal_bases line count towards the line number. Keyword refusals
  // quote the keyword with its value, plane refusals only the faulty word.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"! planes", "camera_constant abc"}, "camera_constant abc is not a number at line 2 of p.eld"},
      {{"angular_tolerance 2.0x"}, "angular_tolerance 2.0x is not a number at line 1 of p.eld"},
      {{"max_unindexed 7.9."}, "max_unindexed 7.9. is not a number at line 1 of p.eld"},
      {{"reciprocal_bases", "1 1 90", "1 2x 90"}, "The plane 2x is not a number at line 3 of p.eld"},
      {{"reciprocal_bases", "1 1 90", "abc 2 90 0 P"}, "The plane abc is not a number at line 3 of p.eld"},
      {{"reciprocal_bases", "1 1 90 0.9.5 P"}, "The plane 0.9.5 is not a number at line 2 of p.eld"},
  };
  for (const auto& [lines, message] : cases) EXPECT_EQ(Read_ED(lines), message);
  // Every number of the example, damaged in turn.
  std::ifstream in(std::string(RV_EXAMPLES_DIR) + "/ed_planes.eld");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The result must exceed 60, so the check cannot pass on a handful of numbers.
  EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole("p.eld", text, "", 0,
                                                                 [&](const std::string& t) {
                                                                   // Each damaged text starts from a new model, so that
                                                                   // a difference in Planes_Text comes from the text
                                                                   // and not from an earlier reading. The new model has
                                                                   // to be given its console again.
                                                                   model_ = Viewer_Model_Type{};
                                                                   model_.Console = &console_;
                                                                   damaged_numbers_test::Reading_Type r;
                                                                   r.Message = Read_ED(damaged_numbers_test::Lines_Of(t));
                                                                   r.Refused = !r.Message.empty();
                                                                   r.Result = Planes_Text();
                                                                   return r;
                                                                 }),
            60);
}

TEST_F(ED_File, TheBlockEndsAtTheFortiethPlaneOrAtALineThatIsNoPlane) {
  std::vector<std::string> lines = {"reciprocal_bases"};
  // Second lengths run from 1 to 42, so the 40th plane has 40 and becomes 80 with the constant 2.
  // That constant comes after the planes, which shows that scaling waits until the later lines are
  // read.
  for (int i = 0; i < 42; ++i) lines.push_back("1 " + std::to_string(i + 1) + " 90 0");
  lines.push_back("camera_constant 2");
  Read_ED(lines);
  EXPECT_EQ(model_.N_ED_Planes, 40);
  EXPECT_FLOAT_EQ(Plane(40).U2, 80.0f);  // scaled by 2: the lines after the 40th were keyword lines

  // A line without any number ends the block quietly, unlike "abc 2 90 0 P" above, which is
  // refused. The constant 3 after it still counts, whereas the 9 after end_reciprocal_bases has no
  // effect: 1 becomes 3.
  Read_ED({"reciprocal_bases", "1 1 90", "not a plane", "camera_constant 3", "end_reciprocal_bases",
           "camera_constant 9"});
  EXPECT_EQ(model_.N_ED_Planes, 1);
  EXPECT_FLOAT_EQ(Plane(1).U1, 3.0f);
}

}  // namespace
}  // namespace rivelo
