// The viewer's input file and the data files it names: defaults, further cells, the
// resolution, the wavelength, the detector block, the reflection, point and angle files,
// the tolerances, and the errors, each in a box that names the file and the line.
#include <cmath>
#include <fstream>
#include <iterator>

#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/rivelo/tests/rivelo_test_support.hpp"

namespace rivelo {
namespace {

class Viewer_Input : public test::Viewer_Test {
 protected:
  const std::vector<std::string> structure_ = {"Title a cubic test crystal", "Cell 5 5 5 90 90 90", "Spgr P 1"};
  // Works on a copy: structure_ stays the same for the next case of a loop.
  std::vector<std::string> With(std::vector<std::string> more) const {
    std::vector<std::string> lines = structure_;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  }
  // The form in which Boxes() gives an error box: kind, title, text and the answer it got.
  std::string Box(const std::string& text) const { return "box exclamation|Error Message|" + text + " -> ok"; }
  // The place as errors about the content of a line give it, in parentheses at the end of the
  // text. Refused numbers use the other form, At_Line.
  std::string In_Line(int line) const {
    return " (file " + (dir_ / "in.qkd").string() + ", line " + std::to_string(line) + ")";
  }
  /// Where the refusal of a word that is no number puts its line of the input file.
  std::string At_Line(int line) const { return " at line " + std::to_string(line) + " of " + (dir_ / "in.qkd").string(); }
};

TEST_F(Viewer_Input, AStructureAloneGivesTheDefaults) {
  Read(structure_);
  ASSERT_EQ(model_.Read_Status, 0);
  EXPECT_EQ(orvl::Trim_Text(model_.Title), "a cubic test crystal");
  EXPECT_EQ(model_.N_Cells, 1);
  EXPECT_EQ(model_.D_Min, 1.0f);
  EXPECT_EQ(model_.D_Max, 50.0f);
  EXPECT_EQ(model_.Lambda, 1.54056f);
  // The limits are plus and minus 1/D_Min, here 1/1.0.
  EXPECT_EQ(model_.XYZ_Limits, (std::array<float, 6>{-1, -1, -1, 1, 1, 1}));
  EXPECT_EQ(model_.Dif_Geom, Geom_None);
  EXPECT_EQ(model_.Refl_List.NRef, 0);
  EXPECT_FALSE(model_.Have_Angles || model_.Have_ED_Planes);
  const auto lines = Console_Lines();
  ASSERT_GE(lines.size(), 4u);
  // The title line is 49 characters long, the same as the rule of dashes above it; a change of the
  // title has to change the rule too.
  EXPECT_EQ(lines[2], "-----  Output screen of the program Rivelo  -----");
  EXPECT_EQ(lines[1], std::string(49, '-'));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Viewer_Input, FurtherCellLinesGiveUpToThreeCells) {
  // With the Cell line of the structure these are four cells. The fourth is dropped without an
  // error, and the keyword is accepted in either case.
  Read(With({"CELL 6 6 6 90 90 120", "cell 4 5 6 90 100 90", "CELL 9 9 9 90 90 90", "D_MIN 2.0"}));
  ASSERT_EQ(model_.Read_Status, 0);
  EXPECT_EQ(model_.N_Cells, 3);
  EXPECT_FLOAT_EQ(model_.Cells[1].Cell_Ang[2], 120.0f);
  EXPECT_FLOAT_EQ(model_.Cells[2].Cell_Len[1], 5.0f);
  // Half of the default limits, as they follow D_MIN: 1/2.0 = 0.5.
  EXPECT_EQ(model_.XYZ_Limits, (std::array<float, 6>{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(Viewer_Input, AKeywordWithinATitleIsNoKeyword) {
  // The title holds CELL, WAVE and D_MIN: they are read only from the lines they open.
  Read({"Title cell 7 7 7 90 90 90, wave 2.0 and d_min 3.0 of an old run", "Cell 5 5 5 90 90 90", "Spgr P 1",
        "CELL 6 6 6 90 90 120", "WAVE 1.2"});
  ASSERT_EQ(model_.Read_Status, 0);
  // The Cell line and the CELL line make two; a cell taken from the title would make three.
  EXPECT_EQ(model_.N_Cells, 2);
  EXPECT_FLOAT_EQ(model_.Cells[0].Cell_Len[0], 5.0f);
  EXPECT_FLOAT_EQ(model_.Cells[1].Cell_Ang[2], 120.0f);
  EXPECT_FLOAT_EQ(model_.Lambda, 1.2f);
  EXPECT_EQ(model_.D_Min, 1.0f);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Viewer_Input, WavelengthLines) {
  // LAMBDA may give two wavelengths, of which the first is used. WAVE takes exactly one, so the
  // same two numbers are an error there.
  Read(With({"LAMBDA 1.2 1.3"}));
  EXPECT_EQ(model_.Read_Status, 0);
  EXPECT_FLOAT_EQ(model_.Lambda, 1.2f);
  Read(With({"WAVE 0.7"}));
  EXPECT_FLOAT_EQ(model_.Lambda, 0.7f);
  Read(With({"WAVE 1.2 1.3"}));
  EXPECT_EQ(model_.Read_Status, -1);
  // One box after three reads: the first two were accepted without a message.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("Error reading the Wavelength" + In_Line(4))});
}

TEST_F(Viewer_Input, ErrorsOfTheInputNameTheFileAndTheLine) {
  // The lines added to the structure and the complete text of the box they must lead to.
  struct Case {
    std::vector<std::string> More;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"CELL 6 6 6 90 90"}, "The number of items for defining the Cell Parameters is wrong" + In_Line(4)},
      {{"DETSAMP 1 2"}, "Error reading the Distance between Detector and Sample" + In_Line(4)},
      {{"! a comment", "DIFGEOM"}, "Error reading the Diffractometer Geometry" + In_Line(5)},
      {{"D_MIN 0"}, "The minimum d-spacing D_MIN must be positive" + In_Line(4)},
      {{"DMIN -1.5"}, "The minimum d-spacing D_MIN must be positive" + In_Line(4)},
      {{"HKLFIL none.hkl"}, "Reflection file not found. Please check it! none.hkl" + In_Line(4)},
      {{"REFFIL none.ref"}, "Reflection file not found. Please check it! none.ref" + In_Line(4)},
      {{"ELDFIL none.eld"}, "Electron diffraction file not found. Please check it! none.eld" + In_Line(4)},
      {{"HKLFIL empty.hkl"}, "No lines could be read for empty.hkl" + In_Line(4)},
      {{"REFFIL bad.ref"}, "No valid reflections information could be read for bad.ref" + In_Line(4)},
      {{"ANGFIL angles.ang"}, "Diffractometer Geometry not known!" + In_Line(4)},
      {{"DIFGEOM 1", "ANGFIL angles.ang"},
       "Error reading the angles for (4C+0D) (file " + (dir_ / "angles.ang").string() + ", line 2)"},
  };
  Write("empty.hkl", {});
  // Points need four numbers; with three on one line and five on the other nothing usable is left.
  Write("bad.ref", {"1 2 3", "1 2 3 4 5"});
  // The first line has the five numbers expected for geometry 1, so the error must be reported at
  // the second.
  Write("angles.ang", {"20 10 0 0 5", "20 10 0"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    // A new session for each case with a single answer, so that Boxes() holds the box of this case
    // alone.
    Start_Kit({"answer ok"});
    Read(With(c.More));
    EXPECT_EQ(model_.Read_Status, -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(c.Message)});
  }
}

// A word that is no number where the input or a data file gives a number is refused in a box
// naming the file and the line, never read as the default nor as an empty record.
TEST_F(Viewer_Input, AWordThatIsNoNumberIsRefusedAtItsLine) {
  const std::string angles = (dir_ / "angles.ang").string();
  // Each entry has one damaged word: trailing letters, a second decimal point, or a letter O in
  // place of a zero. For a word in a data file the message gives the line of that file; for one
  // inside the PSD_DATA block it gives the line within the input, here 5.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"WAVE 0.7x"}, "WAVE 0.7x is not a number" + At_Line(4)},
      {{"LAMBDA abc"}, "LAMBDA abc is not a number" + At_Line(4)},
      {{"D_MIN 1.2.5"}, "D_MIN 1.2.5 is not a number" + At_Line(4)},
      {{"DETSAMP 764x"}, "DETSAMP 764x is not a number" + At_Line(4)},
      {{"DIFGEOM 0x"}, "DIFGEOM 0x is not a number" + At_Line(4)},
      {{"CELL 6 6 6x 90 90 90"}, "CELL 6x is not a number" + At_Line(4)},
      {{"TOLERANCES 2 0.1x 0.001"}, "The tolerance 0.1x is not a number" + At_Line(4)},
      {{"PSD_DATA", "nh_nv_pixels 512 12.8."}, "The pixel count 12.8. is not a number" + At_Line(5)},
      {{"HKLFIL r.hkl"}, "The reflection 1O is not a number at line 2 of " + (dir_ / "r.hkl").string()},
      {{"REFFIL p.ref"}, "The point 0.5x is not a number at line 2 of " + (dir_ / "p.ref").string()},
      {{"DIFGEOM 0", "ANGFIL angles.ang"}, "The angle 50x is not a number at line 1 of " + angles},
  };
  Write("r.hkl", {"1 0 0 10 1.0", "2 0 0 1O 1.0"});
  Write("p.ref", {"0.1 0.2 0.3 50", "0.5x 0.5 0.5 7"});
  Write("angles.ang", {"10 20 30 50x"});
  for (const auto& [more, message] : cases) {
    SCOPED_TRACE(message);
    Start_Kit({"answer ok"});
    Read(With(more));
    EXPECT_EQ(model_.Read_Status, -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(message)});
  }
  // A title that holds a keyword is no line of that keyword.
  Start_Kit({"answer ok"});
  // The title starts with "waves", which contains the keyword WAVE, and no number follows it.
  Read({"Title waves of a cubic crystal", "Cell 5 5 5 90 90 90", "Spgr P 1"});
  EXPECT_EQ(model_.Read_Status, 0);
  EXPECT_TRUE(Boxes().empty());
  // Every number of the example and of its angle file, damaged in turn.
  for (const char* file : {"monoclinic.qkd", "monoclinic.ang"}) {
    SCOPED_TRACE(file);
    std::filesystem::copy_file(std::filesystem::path(RV_EXAMPLES_DIR) / "monoclinic.qkd", dir_ / "monoclinic.qkd", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(std::filesystem::path(RV_EXAMPLES_DIR) / "monoclinic.ang", dir_ / "monoclinic.ang", std::filesystem::copy_options::overwrite_existing);
    // The text to damage comes from the examples directory, which the test never writes to.
    std::ifstream in(std::filesystem::path(RV_EXAMPLES_DIR) / file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = file;
    // The callback reads one damaged text and reports whether it was refused, with which message,
    // and otherwise which values came out. The count returned must exceed 20, so that a pattern
    // matching next to nothing cannot pass.
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  name, text, "^(RADIATION|ANGFIL)", 0,
                  [&](const std::string& t) {
                    // The temporary stream is closed at the end of this statement, so the text is
                    // on disk before Read_Viewer_File opens the file.
                    std::ofstream(dir_ / name) << t;
                    Start_Kit(std::vector<std::string>(4, "answer ok"));
                    // A fresh model keeps values of the previous text out of the result. The
                    // assignment also replaces Console and Input_File, so both have to be set
                    // again.
                    model_ = Viewer_Model_Type{};
                    model_.Console = &console_;
                    model_.Input_File = (dir_ / "monoclinic.qkd").string();
                    Read_Viewer_File(model_);
                    damaged_numbers_test::Reading_Type r;
                    r.Refused = model_.Read_Status != 0;
                    for (const std::string& b : Boxes()) r.Message += b + "\n";
                    // The values are compared as text with six decimals. Only what is listed here
                    // can show that a damaged number was read as another one, so a new number in
                    // the example files needs its field added.
                    r.Result = std::to_string(model_.Lambda) + " " + std::to_string(model_.D_Min) + " " +
                               std::to_string(model_.Dif_Geom) + "\n";
                    for (const Angle_Rec& a : model_.Angle_List)
                      r.Result += std::to_string(a.Omega) + " " + std::to_string(a.Chi) + " " + std::to_string(a.Phi) +
                                  " " + std::to_string(a.Intensity) + "\n";
                    return r;
                  }),
              20);
  }
}

TEST_F(Viewer_Input, AMissingOrEmptyInputIsAnError) {
  model_.Input_File = (dir_ / "missing.qkd").string();
  Read_Viewer_File(model_);
  EXPECT_EQ(model_.Read_Status, -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("missing.qkd"), std::string::npos);
  // A name of blanks is an error too, but a silent one: the status is -1 and no box opens, so no
  // answer is prepared.
  model_.Input_File = "  ";
  Start_Kit({});
  Read_Viewer_File(model_);
  EXPECT_EQ(model_.Read_Status, -1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Viewer_Input, ReflectionFileLinesOfOtherCountsAreEmptyRecords) {
  std::vector<std::string> hkl;
  for (int i = 1; i <= 8; ++i) hkl.push_back(std::to_string(i) + " 0 0 " + std::to_string(10 * i) + " 1.0");
  // Inserted at index 3; the next insertion counts positions with this line already in place. The
  // file then has ten lines, with the comment as the fourth and the short line as the seventh.
  hkl.insert(hkl.begin() + 3, "! a comment");
  hkl.insert(hkl.begin() + 6, "1 2 3 4");
  Write("r.hkl", hkl);
  Read(With({"HKLFIL r.hkl"}));
  ASSERT_EQ(model_.Read_Status, 0);
  // Every line takes a record, the comment as well, so record i always belongs to line i + 1. The
  // eighth reflection ends up in the last record, 9.
  ASSERT_EQ(model_.Refl_List.NRef, 10);
  EXPECT_EQ(model_.Refl_List.Ref[3].H, (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(model_.Refl_List.Ref[3].S, 0.0f);
  EXPECT_EQ(model_.Refl_List.Ref[6].H, (Hkl_Vector{0, 0, 0}));
  EXPECT_EQ(model_.Refl_List.Ref[9].H, (Hkl_Vector{8, 0, 0}));
  EXPECT_EQ(model_.Refl_List.Ref[9].Fo, 80.0f);
  // 1/(2d) for (8 0 0) with a = 5: 8/10 = 0.8.
  EXPECT_NEAR(model_.Refl_List.Ref[9].S, 0.8f, 1e-6);
  EXPECT_EQ(orvl::Trim_Text(model_.Hkl_File), "r.hkl");
}

TEST_F(Viewer_Input, PointFileKeepsTheLinesOfFourNumbers) {
  Write("p.ref", {"0.1 0.2 0.3 50", "junk", "1 2", "0.5 0.5 0.5 7"});
  Read(With({"REFFIL p.ref"}));
  ASSERT_EQ(model_.Read_Status, 0);
  // Unlike a reflection file, a point file leaves no empty records: two of the four lines are
  // dropped, and the last one becomes point 1.
  ASSERT_EQ(model_.N_Measured, 2);
  EXPECT_EQ(model_.Point_List[1].Position, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(model_.Point_List[1].Intensity, 7.0f);
  // Points are counted in N_Measured but make no angle records, so code that walks Angle_List must
  // use its own size.
  EXPECT_TRUE(model_.Angle_List.empty());
}

TEST_F(Viewer_Input, AngleFilesOfEveryGeometryFillTheirWordsAndScaleTheIntensities) {
  struct Case {
    int32_t Geometry;
    std::string Line;
    Angle_Rec Expected;
  };
  // The expected values are in the order Gamma, Nu, Omega, Chi, Phi, X, Y, intensity and
  // scattering vector. Words that a geometry does not give stay 0. An intensity that is alone in
  // its file is scaled to 100, whether it was 50, 8, 2 or 3. Geometry 1 has only four angles here
  // and no intensity, and the record gets 99.9.
  const std::vector<Case> cases = {
      {0, "10 20 30 50", {0, 0, 10, 20, 30, 0, 0, 100, {}}},
      {1, "40 10 20 30", {40, 0, 10, 20, 30, 0, 0, 99.9f, {}}},
      {2, "40 10 20 30 5 6 8", {40, 0, 10, 20, 30, 5, 6, 100, {}}},
      {3, "40 5 10 2", {40, 5, 10, 0, 0, 0, 0, 100, {}}},
      {4, "40 5 10 7 8 3", {40, 5, 10, 0, 0, 7, 8, 100, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    Write("a.ang", {c.Line});
    Read(With({"DIFGEOM " + std::to_string(c.Geometry), "ANGFIL a.ang"}));
    ASSERT_EQ(model_.Read_Status, 0);
    ASSERT_EQ(model_.Angle_List.size(), 1u);
    const Angle_Rec& r = model_.Angle_List[0];
    const Angle_Rec& e = c.Expected;
    // Put into vectors, the seven words are compared in one go and a failure prints them all. The
    // intensity is apart because scaling may round it.
    EXPECT_EQ(std::vector<float>({r.Gamma, r.Nu, r.Omega, r.Chi, r.Phi, r.X, r.Y}),
              std::vector<float>({e.Gamma, e.Nu, e.Omega, e.Chi, e.Phi, e.X, e.Y}));
    EXPECT_FLOAT_EQ(r.Intensity, e.Intensity);
    EXPECT_TRUE(model_.Have_Angles);
  }
  // Electron-diffraction geometry: the lines are only counted.
  Write("a.ang", {"x y", "1 2 3"});
  Read(With({"DIFGEOM 5", "ANGFIL a.ang"}));
  ASSERT_EQ(model_.Read_Status, 0);
  EXPECT_EQ(model_.N_Measured, 2);
  EXPECT_EQ(model_.Angle_List[1].Omega, 0.0f);
}

TEST_F(Viewer_Input, TolerancesAreReadBelowTheElectronDiffractionFile) {
  Write("p.eld", {"angular_tolerance 1.5", "reciprocal_length_tolerance 0.004", "reciprocal_bases", "0.5 0.5 90"});
  struct Case {
    std::vector<std::string> More;
    std::array<float, 3> Expected;
  };
  // Expected holds Ang_Tol, D_Tol and Rec_Tol. A TOLERANCES line above ELDFIL is passed over:
  // D_Tol stays 0.2 while the file gives 1.5 and 0.004. Below ELDFIL it replaces the values of the
  // file. With only two numbers it leaves 3.0, 0.2 and 0.002, and not the values of the file.
  // Without an ELDFIL line it is read wherever it stands.
  const std::vector<Case> cases = {
      {{"TOLERANCES 2 0.1 0.001", "ELDFIL p.eld"}, {1.5f, 0.2f, 0.004f}},
      {{"ELDFIL p.eld", "  tolerances 2 0.1 0.001"}, {2.0f, 0.1f, 0.001f}},
      {{"ELDFIL p.eld", "TOLERANCES 2 0.1"}, {3.0f, 0.2f, 0.002f}},
      {{"TOLERANCES 2.5 0.3 0.005"}, {2.5f, 0.3f, 0.005f}},
  };
  for (const Case& c : cases) {
    // The model is shared by all cases, so the tolerances are put back before each read; otherwise
    // a case could pass with values left by the one before.
    model_.Ang_Tol = 3.0f;
    model_.D_Tol = 0.2f;
    model_.Rec_Tol = 0.002f;
    Read(With(c.More));
    ASSERT_EQ(model_.Read_Status, 0);
    EXPECT_FLOAT_EQ(model_.Ang_Tol, c.Expected[0]);
    EXPECT_FLOAT_EQ(model_.D_Tol, c.Expected[1]);
    EXPECT_FLOAT_EQ(model_.Rec_Tol, c.Expected[2]);
  }
  EXPECT_TRUE(Console_Has(" => List of processed Electron Diffraction reciprocal experimental planes"));
  EXPECT_TRUE(Console_Has("       0.5000       0.5000      90.0000       0.0000          P"));
}

TEST_F(Viewer_Input, TheDetectorBlockSetsTheDetector) {
  Read(With({"  PSD_DATA", "! comment", "name_inst D99 big detector", "nh_nv_pixels 512 128"}));
  ASSERT_EQ(model_.Read_Status, 0);
  // The name is cut to 12 characters, blanks included.
  EXPECT_EQ(model_.PSD_Detector.name_inst, "D99 big dete");
  EXPECT_EQ(model_.PSD_Detector.Geometry.num_horiz, 512);
  EXPECT_EQ(model_.PSD_Detector.Geometry.num_vert, 128);
  // The block gives neither the distance nor the detector code, so these are the defaults that
  // remain.
  EXPECT_FLOAT_EQ(model_.PSD_Detector.Geometry.distance, 764.0f);
  EXPECT_EQ(model_.PSD_Detector.Geometry.detector_code, 3);
  Read(With({"psd_data", "pixel_mm_hv x y"}));
  // The detector starts from its defaults at each read: 640 pixels and the padded name PSD, not
  // the 512 and D99 of the read before.
  EXPECT_EQ(model_.PSD_Detector.Geometry.num_horiz, 640);
  EXPECT_EQ(model_.PSD_Detector.name_inst, orvl::Pad_Text("PSD", 12));
}

}  // namespace
}  // namespace rivelo
