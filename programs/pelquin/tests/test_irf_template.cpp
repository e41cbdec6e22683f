// Tests of the template of instrumental resolution files: the fixed layout of every line it
// writes, the lenient reading back, the dialog's controls driven headless, and the files it
// writes read by the refinement program's own reader of resolution files.
#include <cmath>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/option_dialogs.hpp"
#include "programs/pelquin/tests/editor_test.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/profile_settings.hpp"
#include "refinement/profile/resolution_file.hpp"

namespace {

using namespace pelquin_test;
using namespace pelquin;
using K = Irf_Key;

// Leaves the switches at their default, which is off: a case made with this alone writes one line,
// the title, until it switches blocks on.
Irf_Template_Type Template(const std::string& title, std::int32_t kind) {
  Irf_Template_Type t;
  t.Title = title;
  t.Kind = kind;
  return t;
}

using Lines = std::vector<std::string>;

// One template and the exact lines it must be written as, blanks included; the text in what names
// the case when a check fails.
struct Layout_Case {
  const char* what;
  Irf_Template_Type t;
  Lines lines;
};

// The same cases drive the layout test, the read-back test and the save and load through the
// dialog, so a case added here must hold in all three. The list keeps a copy of t at each
// push_back, which is why t can be changed and pushed again within a block.
std::vector<Layout_Case> Layout_Cases() {
  std::vector<Layout_Case> c;
  {
    Irf_Template_Type t = Template("Cu tube", 2);
    t.Switch(K::WAVE) = true;
    // The file has four decimals: 1.54056 is written as 1.5406, so a template read back need not
    // equal the one written. The round-trip tests therefore compare lines and not values.
    t.Wave = {1.54056f, 1.54439f, 0.5f};
    c.push_back({"wave of kind 2", t,
                 {"Cu tube ireso    2", "!         Lambda_1    Lambda_2    Ratio", "WAVE       1.5406      1.5444      0.5000"}});
  }
  {
    // The title already holds "ireso", so no kind is appended, even though its 3 contradicts the
    // kind 1 of the template.
    Irf_Template_Type t = Template("x ireso 3", 1);
    c.push_back({"a title holding ireso is kept", t, {"x ireso 3"}});
    // The search for "ireso" minds the case of the letters: capitals do not count, and " ireso
    // 1" is appended after them.
    t.Title = "X IRESO 3";
    c.push_back({"IRESO in capitals gets the kind", t, {"X IRESO 3 ireso    1"}});
    // With a blank title the line starts with the blank before "ireso", the one leading blank in
    // these cases that reading back takes off.
    t.Title = "";
    t.Kind = 0;
    c.push_back({"kind 0 and a blank title", t, {" ireso    0"}});
  }
  {
    // The blocks are switched on as PROF, GEOM, JOBT but come out as JOBT, PROF, GEOM: the writer
    // keeps its own order whatever the order of the switches.
    Irf_Template_Type t = Template("t", 3);
    t.Switch(K::PROF) = true;
    t.Profile = 7;
    // Switched on with no geometry chosen, the block shrinks to its comment line; the same happens
    // to JOBT below. As_Read_Back has to allow for both.
    t.Switch(K::GEOM) = true;
    t.Switch(K::JOBT) = true;
    c.push_back({"profile 7, no geometry and no job chosen", t,
                 {"t ireso    3", "!       JOBT", "!      Profile      Shape_1     Shape_2     Shape_3",
                  "PROF      7         0.0000      0.0000      0.0000", "!   Geometry Type"}});
  }
  {
    Irf_Template_Type t = Template("g", 1);
    t.Switch(K::JOBT) = true;
    t.Job = pelquin::Irf_Job::NEUT;
    t.Switch(K::GEOM) = true;
    t.Geometry = pelquin::Irf_Geometry::SYNC;
    t.Geometry_Value = 0.95f;
    t.Switch(K::THRG) = true;
    // Range holds first value, step and last value. The time-of-flight case fills the same field
    // for TOFRG, so the two blocks share their numbers.
    t.Range = {5.0f, 0.05f, 150.0f};
    t.Switch(K::CTHM) = true;
    t.Cthm = 0.8009f;
    t.Switch(K::RKK) = true;
    t.Rkk = 0.5f;
    t.Switch(K::ASYM) = true;
    t.Asym = {0.0211f, 0.0193f};
    c.push_back({"every constant-wavelength block", t,
                 {"g ireso    1", "!       JOBT", "JOBT NEUT", "!   Geometry Type", "GEOM SYNC       0.9500",
                  "!         Th_min       Step        Th_max", "THRG       5.0000      0.0500    150.0000",
                  "!       Cos(TwoThetaMonochromator)^2", "CTHM       0.8009", "!     Polarization factor",
                  "RKK       0.5000", "!         S_L         S_D", "ASYM       0.0211      0.0193"}});
  }
  {
    Irf_Template_Type t = Template("u", -1);
    t.Switch(K::UVW) = true;
    t.Uvw[0] = {0.1f, -0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    // Uvw_Lines decides how many rows are written; the values in Uvw alone do not bring out a row.
    t.Uvw_Lines = 1;
    c.push_back({"kind -1 names Eta and writes six values", t,
                 {"u ireso   -1", "!    U-inst      V-inst      W-inst      Eta-inst   X-inst",
                  "     0.10000    -0.20000     0.30000     0.40000     0.50000     0.60000"}});
    // Reuses the template with its first row in place. Leaving kind -1 changes the fourth name of
    // the heading from Eta-inst to X-inst, while the first row of numbers stays the same to the
    // character.
    t.Kind = 2;
    t.Uvw_Lines = 2;
    t.Uvw[1] = {1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    c.push_back({"two rows", t,
                 {"u ireso    2", "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst",
                  "     0.10000    -0.20000     0.30000     0.40000     0.50000     0.60000",
                  "     1.50000     0.00000     0.00000     0.00000     0.00000     0.00000"}});
  }
  {
    Irf_Template_Type t = Template("table", 4);
    // The job is switched on and chosen, yet kind 4 writes no JOBT block, not even its comment
    // line.
    t.Switch(K::JOBT) = true;
    t.Job = pelquin::Irf_Job::XR;
    // Points is written as the count and also sets how many rows of Table follow it.
    t.Points = 3;
    t.Table[0] = {10.0f, 0.1f, 0.01f};
    t.Table[1] = {60.0f, 0.2f, 0.02f};
    t.Table[2] = {120.0f, 0.35f, 0.035f};
    c.push_back({"table of three points, no job line", t,
                 {"table ireso    4", "!   Points", "   3", "!     2-Theta     Gaussian-HW   Lorentzian-HW",
                  "        10.0000       0.100000       0.010000", "        60.0000       0.200000       0.020000",
                  "       120.0000       0.350000       0.035000"}});
  }
  {
    Irf_Template_Type t = Template("tof", 5);
    t.Switch(K::JOBT) = true;
    t.Job = pelquin::Irf_Job::TOF;
    t.Switch(K::TWOTH) = true;
    t.Twoth = 145.0f;
    t.Switch(K::TOFRG) = true;
    t.Range = {1000.0f, 5.0f, 19000.0f};
    t.Switch(K::D2TOF) = true;
    // The expected 7476.91016 is no slip: the float nearest to 7476.91 is 7476.91015625, and five
    // decimals show the difference.
    t.D2tof = {7476.91f, -1.54f};
    t.Switch(K::SIGMA) = true;
    // The order runs downwards, Sig2, Sig1, Sig0, as the heading names them; Gamma below runs the
    // same way.
    t.Sigma = {0.0f, 17.5f, 0.1f};
    t.Switch(K::GAMMA) = true;
    t.Gamma = {0.0f, 2.3f, 0.0f};
    t.Switch(K::D2TOT) = true;
    t.D2tot = {7480.0f, -2.0f, 0.35f, 2.5f};
    t.Switch(K::ALFBE) = true;
    // The order is alpha0, beta0, alpha1, beta1, so the two alphas do not stand side by side.
    t.Alfbe = {0.0f, 0.0326f, 0.597f, 0.00427f};
    t.Switch(K::ALFBT) = true;
    t.Alfbt = {1.0f, 2.0f, 3.0f, 4.0f};
    c.push_back({"every time-of-flight block of kind 5", t,
                 {"tof ireso    5", "!       JOBT", "JOBT TOF", "!     TwoThetaBank", "TWOTH      145.00000",
                  "!         Tof_min       Step        Tof_max", "TOFRG    1000.0000      5.0000  19000.0000",
                  "!      Dtt1_i         Dtt2_i", "D2TOF     7476.91016      -1.54000",
                  "!      Sig2_i        Sig1_i        Sig0_i", "SIGMA        0.00000      17.50000       0.10000",
                  "!      Gamma2_i      Gamma1_i      Gamma0_i", "GAMMA        0.00000       2.30000       0.00000",
                  "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i",
                  "D2TOT     7480.00000      -2.00000       0.35000       2.50000",
                  "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i",
                  "ALFBE        0.00000       0.03260       0.59700       0.00427",
                  "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i",
                  "ALFBT        1.00000       2.00000       3.00000       4.00000"}});
    // A second template of its own, since kind 6 drops the second D2TOF value together with its
    // name in the heading.
    Irf_Template_Type six = Template("tof", 6);
    six.Switch(K::D2TOF) = true;
    six.D2tof = {7476.91f, 0.0f};
    c.push_back({"kind 6 writes one value after D2TOF", six,
                 {"tof ireso    6", "!      Dtt1_i", "D2TOF     7476.91016"}});
  }
  return c;
}

TEST(Irf_Layout, EveryLineStandsInItsFields) {
  // Whole lists are compared, so a line too many, a missing one or a shifted column fails the
  // case.
  for (const Layout_Case& c : Layout_Cases()) EXPECT_EQ(Irf_Template_Lines(c.t), c.lines) << c.what;
}

TEST(Irf_Layout, ProfileListAndNumbersAreInverse) {
  // Going from entry to number and back for all 13 entries also shows that no two entries share a
  // profile number.
  for (std::int32_t entry = 1; entry <= 13; ++entry)
    EXPECT_EQ(Irf_Entry_Of_Profile(Irf_Profile_Of_Entry(entry)), entry) << entry;
  EXPECT_EQ(Irf_Profile_Of_Entry(10), 7);
  // Profile number 0 is a real profile, at entry 2. Entry 0, meaning none, also gives number 0
  // below, so the two functions are not inverse there and a number of 0 cannot be taken as
  // "nothing chosen".
  EXPECT_EQ(Irf_Entry_Of_Profile(0), 2);
  EXPECT_EQ(Irf_Entry_Of_Profile(13), 0);
  EXPECT_EQ(Irf_Profile_Of_Entry(0), 0);
}

/// The lines a file reads back as: a block comment without a data line ("JOBT" or "GEOM"
/// with nothing chosen) is not read as a block, and the title loses its leading blanks.
Lines As_Read_Back(const Lines& written) {
  Lines want;
  for (std::size_t i = 0; i < written.size(); ++i) {
    // The test for the last line comes first and keeps the look at the next line inside the list.
    // In the case of profile 7, "!       JOBT" is followed by another comment and "!   Geometry
    // Type" is the last line, so both go and three of the five lines remain.
    const bool lone_comment = (written[i] == "!       JOBT" || written[i] == "!   Geometry Type") &&
                              (i + 1 == written.size() || written[i + 1][0] == '!');
    if (!lone_comment) want.push_back(written[i]);
  }
  // The title line never matches the two comments above, so want has a first line whenever written
  // has one.
  want.front() = orvl::Strip_Text(want.front());
  return want;
}

TEST(Irf_Reading, WhatTheWriterWritesReadsBackForEveryKind) {
  for (const Layout_Case& c : Layout_Cases()) {
    const Lines written = Irf_Template_Lines(c.t);
    Irf_Template_Type back;
    std::string failure;
    // The kind is handed to the reader by the caller; the number after "ireso" in the title does
    // not have to agree with it, as in the case "x ireso 3" of kind 1.
    ASSERT_TRUE(Read_Irf_Template_Lines(written, c.t.Kind, "x.irf", back, failure)) << failure;
    // The title read back already holds "ireso", so the second writing does not append it again.
    // Rounded numbers are stable too: 1.5406 is written as 1.5406.
    EXPECT_EQ(Irf_Template_Lines(back), As_Read_Back(written)) << c.what;
  }
}

TEST(Irf_Reading, KeywordsInAnyCaseOrderAndSpacing) {
  // Keys in small letters, a longer word such as "neutron", a repeated key and bare rows of
  // numbers stand together here, so the checks below also show that one odd line does not spoil
  // its neighbours.
  const Lines lines = {"    Indented title ireso 2",
                       "# a comment",
                       "wave 1.5 1.6 0.5",
                       "TWOTHETA 90.0",
                       "WAVES 9 9 9",
                       "jobt neutron",
                       "PROF 7",
                       "GEOM PSD  12.5",
                       "RKK 0.25",
                       "  1 2 3 4 5 6",
                       "  7 8 9 10 11 12"};
  Irf_Template_Type t;
  std::string failure;
  ASSERT_TRUE(Read_Irf_Template_Lines(lines, 2, "x.irf", t, failure)) << failure;
  EXPECT_EQ(t.Title, "Indented title ireso 2");
  EXPECT_TRUE(t.Switch(K::WAVE));
  // The later line "WAVES 9 9 9" does not replace the values of the first wave line.
  EXPECT_EQ(t.Wave, (std::array<float, 3>{1.5f, 1.6f, 0.5f}));
  // TWOTHETA counts as TWOTH but its value column holds "ETA": no value, no switch.
  EXPECT_FALSE(t.Switch(K::TWOTH));
  EXPECT_TRUE(t.Switch(K::JOBT));
  EXPECT_EQ(t.Job, pelquin::Irf_Job::NEUT);
  // A profile line with one number does not read (three shape values are wanted).
  EXPECT_FALSE(t.Switch(K::PROF));
  EXPECT_TRUE(t.Switch(K::GEOM));
  EXPECT_EQ(t.Geometry, pelquin::Irf_Geometry::PSD);
  EXPECT_FLOAT_EQ(t.Geometry_Value, 12.5f);
  EXPECT_FLOAT_EQ(t.Rkk, 0.25f);
  EXPECT_TRUE(t.Switch(K::UVW));
  // Rows of U, V, W have no key: a line of six numbers is taken as one, and two such lines fill
  // both rows of the template.
  EXPECT_EQ(t.Uvw_Lines, 2);
  EXPECT_FLOAT_EQ(t.Uvw[1][5], 12.0f);

  // An unknown job still switches the block on but leaves no job chosen, which the writer turns
  // into a lone comment line. The PROF line now has its three shape values and is read, unlike
  // "PROF 7" above.
  ASSERT_TRUE(Read_Irf_Template_Lines({"t", "JOBT XYZ", "PROF 7 0 0 0"}, 1, "x.irf", t, failure));
  EXPECT_TRUE(t.Switch(K::JOBT));
  EXPECT_EQ(t.Job, pelquin::Irf_Job::None);
  EXPECT_TRUE(t.Switch(K::PROF));
  EXPECT_EQ(Irf_Entry_Of_Profile(t.Profile), 10);
  // The count of 5 is kept although three points follow; the rows that were not given read as
  // zeros.
  ASSERT_TRUE(Read_Irf_Template_Lines({"t", "5", "10 0.1 0.01", "20 0.1 0.01", "30 0.1 0.01"}, 4, "x.irf", t, failure));
  EXPECT_EQ(t.Points, 5);
  EXPECT_EQ(t.Table[3], (std::array<float, 3>{0, 0, 0}));
}

TEST(Irf_Reading, MoreThanTheTemplateHoldsIsRefusedWithFileAndLine) {
  Lines points = {"t ireso 4", "60"};
  for (int i = 0; i < 61; ++i) points.push_back(std::to_string(i + 1) + " 0.1 0.01");
  const struct {
    const char* what;
    Lines lines;
    const char* said;
  } cases[] = {{"61 points", points, "x.irf, line 63: more than 60 points"},
               {"count 61", {"t", "! c", "61"}, "x.irf, line 3: the table holds 0 to 60 points, not 61"},
               {"three U, V, W rows", {"t", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6"}, "x.irf, line 4: more than two"}};
  for (const auto& c : cases) {
    Irf_Template_Type t;
    std::string failure;
    EXPECT_FALSE(Read_Irf_Template_Lines(c.lines, 4, "x.irf", t, failure)) << c.what;
    EXPECT_NE(failure.find(c.said), std::string::npos) << c.what << ": " << failure;
  }
}

// A key's value, a point of the table or a U, V, W row with a word that is no number is
// refused at its line naming the word, instead of the key left off or the row taken as a
// shorter one; lines of words (keys the template does not hold, "END") are passed over.
TEST(Irf_Reading, NumbersThatAreNoNumbersAreRefusedNamingTheLineAndTheWord) {
  // Lines are counted from the title as 1. For these lines of kind 4, a single number is the count
  // of points and three numbers are a point, so "20 abc 0.01" is refused as a point and "3x" as a
  // count.
  const struct {
    Lines lines;
    const char* said;  // empty when the lines are taken
  } cases[] = {
      {{"t", "WAVE 1.5406x 1.5444 0.5"}, "x.irf, line 2: WAVE 1.5406x is not a number"},
      {{"t", "PROF 7 0.9.1 0 0"}, "x.irf, line 2: PROF 0.9.1 is not a number"},
      {{"t", "GEOM SYNC 0.2.5"}, "x.irf, line 2: GEOM 0.2.5 is not a number"},
      {{"t", "SIGMA 1 abc 3"}, "x.irf, line 2: SIGMA abc is not a number"},
      {{"t", "3", "10 0.1 0.01", "20 abc 0.01"}, "x.irf, line 4: abc is not a number"},
      {{"t", "3", "10 0.1 0.01x"}, "x.irf, line 3: 0.01x is not a number"},
      {{"t", "1 2 3 4.9.0 5 6"}, "x.irf, line 2: 4.9.0 is not a number"},
      {{"t", "3x"}, "x.irf, line 2: 3x is not a number"},
      {{"t", "NPROF 9", "ZD2TOF 9 8 7", "2", "10 0.1 0.01", "END", "TWOTHETA 90.0", "GEOM SYNC x"}, ""},
  };
  for (const auto& c : cases) {
    Irf_Template_Type t;
    std::string failure;
    const bool read = Read_Irf_Template_Lines(c.lines, 4, "x.irf", t, failure);
    // The lines must be taken exactly when said is empty. In the last case "GEOM SYNC x" passes,
    // while "GEOM SYNC 0.2.5" above is refused.
    EXPECT_EQ(read, std::string(c.said).empty()) << c.lines.back() << ": " << failure;
    if (!read) {
      EXPECT_NE(failure.find(c.said), std::string::npos) << failure;
    }
  }
}

// ---- the dialog, headless ----

class Irf_Dialog : public Editor_Test {
 protected:
  /// The editor without a control file, the template opened and `script` played.
  void Template_Script(std::vector<std::string> script) {
    // Menu entry 40045 opens the template, so the scripts of the tests start inside the dialog.
    script.insert(script.begin(), "menu 40045");
    // The result of Run is dropped because many of these scripts end with the dialog open; the
    // tests judge the controls, the record and the files left behind.
    Run({"pelquin"}, std::move(script));
  }
  // Fields are looked up in the selected dialog, and the pages count as dialogs of their own. The
  // page stays selected afterwards, so a test that next asks for a field of the main dialog must
  // select that one again.
  bool Enabled(std::int32_t page, std::int32_t field) {
    kit::Select_Dialog(page);
    return kit::Get_Field_State(field) == kit::Field_State::Enabled;
  }
  std::string Cell(std::int32_t page, std::int32_t grid, std::int32_t c, std::int32_t r) {
    kit::Select_Dialog(page);
    return kit::Get_Cell_Text(grid, c, r);
  }
};

TEST_F(Irf_Dialog, ControlsFollowBoxesListsAndKind) {
  Template_Script({"check 1467 on", "option 1470 10", "check 1496 on", "option 1499 5", "field 1488 4", "field 1493 7"});
  EXPECT_TRUE(Enabled(Page_Irf_Cw, 1470));
  EXPECT_FALSE(Enabled(Page_Irf_Cw, 1461)) << "entry 10 has no shape";
  EXPECT_TRUE(Enabled(Page_Irf_Cw, 1499));
  EXPECT_FALSE(Enabled(Page_Irf_Cw, 1500)) << "entry 5 has no value";
  kit::Select_Dialog(Dialog_Irf_Template);
  // Typing kind 4 brings the table page to the front and disables page 1.
  EXPECT_EQ(kit::Get_Tab(1131), 3);
  EXPECT_EQ(kit::Get_Page_State(1131, 1), kit::Field_State::Disabled);
  EXPECT_EQ(kit::Get_Page_State(1131, 3), kit::Field_State::Enabled);
  kit::Select_Dialog(Page_Irf_Table);
  EXPECT_EQ(kit::Get_Field_State(1489), kit::Field_State::Enabled);
  // A grid row holds two points of four columns, the values in columns 2 to 4 and 6 to 8. With 7
  // points, point 6 ends at column 8 of row 3 and point 7 at column 4 of row 4; column 5 of row 4
  // would begin point 8 and is closed. Thirty rows make the limit of 60 points.
  EXPECT_EQ(kit::Get_Cell_State(1489, 8, 3), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Cell_State(1489, 4, 4), kit::Field_State::Enabled);
  EXPECT_EQ(kit::Get_Cell_State(1489, 5, 4), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1489, 1, 5), kit::Field_State::Read_Only);
  EXPECT_EQ(kit::Get_Cell_State(1489, 1, 30), kit::Field_State::Read_Only);
  // The next script starts the kit afresh, so the first one has to be closed.
  kit::Close_Kit();
  // Going from entry 10 to entry 3 must open the shape cells again, not just leave them open. The
  // kind 0 at the end is refused with a box, which the last line answers.
  Template_Script({"check 1467 on", "option 1470 10", "option 1470 3", "check 1496 on", "option 1499 6", "field 1488 0", "answer ok"});
  EXPECT_TRUE(Enabled(Page_Irf_Cw, 1461));
  EXPECT_TRUE(Enabled(Page_Irf_Cw, 1500));
  EXPECT_TRUE(Recorded("Zero value is not permitted")) << Record_Text();
  kit::Select_Dialog(Dialog_Irf_Template);
  EXPECT_EQ(kit::Get_Tab(1131), 1);
}

TEST_F(Irf_Dialog, SaveWritesTheCheckedBlocksAndLoadShowsThemAgain) {
  // Button 1458 saves and 1459 loads. Between them the script empties the name, changes the title
  // and clears the wave box, so that what is shown at the end has to come from the file.
  Template_Script({"field 1460 cu", "field 1463 Copper tube", "field 1488 2", "check 1501 on", "option 1465 1",
                   "check 1466 on", "cell 1469 1 1 1.54056", "cell 1469 2 1 1.54439", "cell 1469 3 1 0.5",
                   "check 1484 on", "cell 1485 1 1 0.004", "cell 1485 2 1 -0.005", "cell 1485 3 1 0.006",
                   "cell 1485 4 1 0.01", "cell 1485 2 2 7", "check 1467 on", "option 1470 7", "cell 1461 1 1 0.4",
                   "button 1458", "field 1460 ", "field 1463 changed", "check 1466 off", "field 1460 cu",
                   "button 1459"});
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  // Entry 7 of the profile list is written as profile number 5. The 7 typed in the second row of
  // grid 1485 does not appear, because that row has no first value.
  EXPECT_EQ(Read_All("cu.irf"),
            "Copper tube ireso    2\n!       JOBT\nJOBT XR\n!      Profile      Shape_1     Shape_2     Shape_3\n"
            "PROF      5         0.4000      0.0000      0.0000\n!         Lambda_1    Lambda_2    Ratio\n"
            "WAVE       1.5406      1.5444      0.5000\n"
            "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n"
            "     0.00400    -0.00500     0.00600     0.01000     0.00000     0.00000\n");
  kit::Select_Dialog(Dialog_Irf_Template);
  // The title field shows the whole first line of the file, so after a load it includes the kind
  // that saving appended.
  EXPECT_EQ(kit::Get_Text(1463), "Copper tube ireso    2");
  kit::Select_Dialog(Page_Irf_Cw);
  EXPECT_TRUE(kit::Get_Check(1466));
  EXPECT_EQ(kit::Get_Option(1465), 1);
  EXPECT_EQ(kit::Get_Option(1470), 7);
  double v = 0;
  ASSERT_TRUE(kit::Get_Cell_Real(1469, 2, 1, v));
  // 1.54439 was typed, but the file has four decimals; 1.5444 shows that the cell was filled by
  // the load.
  EXPECT_NEAR(v, 1.5444, 1e-6);
  ASSERT_TRUE(kit::Get_Cell_Real(1485, 2, 1, v));
  EXPECT_NEAR(v, -0.005, 1e-7);
  // The second row began with an empty cell: it was not written, and shows empty.
  EXPECT_EQ(kit::Get_Cell_Text(1485, 2, 2), "");
}

TEST_F(Irf_Dialog, RefusalsLeaveTheEarlierFileAndNameTheFile) {
  Write_All("old.irf", "kept\n");
  // The attempts are a save without a name, a save whose job does not go with kind 5, a load of a
  // file that does not exist, a save into a folder that does not exist and a save with 61 points.
  // An "answer ok" closes the box of each.
  Template_Script({"field 1488 5", "button 1458", "answer ok", "field 1460 old", "check 1501 on", "option 1465 3",
                   "button 1458", "answer ok", "field 1460 missing", "button 1459", "answer ok",
                   "field 1460 no_such_dir/x", "option 1465 5", "button 1458", "answer ok", "field 1460 long",
                   "field 1488 4", "field 1493 61", "button 1458", "answer ok", "button 1486", "menu 40005"});
  EXPECT_TRUE(Recorded("You need introduce the name of the IRF file")) << Record_Text();
  EXPECT_TRUE(Recorded("JOBT and IRESO are incompatibles!")) << Record_Text();
  // The clash of job and kind is reported before the file is touched and before any question about
  // replacing it, for which the script has no answer.
  EXPECT_EQ(Read_All("old.irf"), "kept\n");
  EXPECT_TRUE(Recorded("missing.irf")) << Record_Text();
  EXPECT_TRUE(Recorded("no_such_dir/x.irf")) << Record_Text();
  // Saving does not create a folder that the typed name mentions.
  EXPECT_FALSE(fs::exists("no_such_dir"));
  EXPECT_TRUE(Recorded("holds 0 to 60 points")) << Record_Text();
  EXPECT_FALSE(fs::exists("long.irf"));
}

// Exit, and Escape or the window's close (a close request of the dialog), close it; the
// editor's window goes on.
TEST_F(Irf_Dialog, ExitAndTheCloseRequestCloseTheDialog) {
  for (const char* closing : {"button 1486", "close"}) {
    // The "expose" comes after the closing line and goes to the editor's window; it is used up
    // only if the editor still takes events, which the count of lines left confirms.
    Template_Script({"field 1463 edited", closing, "expose"});
    EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Irf_Template)) << closing;
    EXPECT_TRUE(kit::Window_Exists(kit::Main_Window)) << closing;
    EXPECT_EQ(kit::Headless_Lines_Left(), 0) << closing << Record_Text();
    kit::Close_Kit();
  }
}

TEST_F(Irf_Dialog, EveryKindSavedAndLoadedLeavesTheDialogsValuesUnchanged) {
  Start_Kit({"pelquin"}, {});
  kit::Load_Dialog(Dialog_Irf_Template);
  // Shared by all rounds on purpose: it tells the save that the window itself wrote the file, so
  // later rounds replace it without a question that the empty script could not answer.
  kit::Written_Files_Type written;
  for (const Layout_Case& c : Layout_Cases()) {
    Show_Irf_Template(c.t);
    // The comparison starts from what the controls give back, not from c.t, so it measures the
    // save and load alone.
    Irf_Template_Type shown, loaded;
    ASSERT_TRUE(Collect_Irf_Template(shown)) << c.what;
    SAVE_IRF_TEMPLATE(written, "every");
    // Another template in between, so that the load has to put everything back.
    Irf_Template_Type other = Template("other", c.t.Kind);
    // With every switch on, the load has to clear the blocks that the file does not hold as well
    // as set those it does.
    other.On.fill(true);
    other.Points = 1;
    Show_Irf_Template(other);
    LOAD_IRF_TEMPLATE("every", c.t.Kind);
    ASSERT_TRUE(Collect_Irf_Template(loaded)) << c.what;
    EXPECT_EQ(Irf_Template_Lines(loaded), As_Read_Back(Irf_Template_Lines(shown))) << c.what;
  }
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
}

// ---- the refinement program reads what the template writes ----

/// The refinement program's reader of resolution files on `code`.irf for pattern 1 with
/// resolution kind `res`; the widths and calibration it found.
ks::Resolution_Data_Type Read_By_Ks2k(const std::string& code, std::int32_t res, ks::Pattern_Settings_Type& s,
                                      std::string& failure) {
  // A new run for each file, so that no error or setting of an earlier reading can show up in this
  // one.
  auto run = ks::New_Run();
  run->Read.CONSOLE_PROMPT = false;
  run->Model.JOB_CODE = code;
  run->Model.Pattern_Data_Set(1).Resolution_File = code + ".irf";
  s.Res = static_cast<ks::Resolution_Kind>(res);
  // No control file is read here that would set the unit, so the time-of-flight kinds need it set
  // by hand before the reading.
  if (res == 5 || res == 6) s.Uni = ks::X_Unit::Time_Of_Flight;
  ks::Resolution_Data_Type r;
  ks::Read_IRF(run->Model, run->Messages, run->Read, run->Main, 1, s, r);
  // An empty text means that the reader reported no error; the callers check this before they look
  // at any value.
  failure = run->Read.PCR_Error ? run->Read.PCR_Error_Text : "";
  return r;
}

// Save writes the name typed in the dialog with the extension .irf: a file of that name that
// the window did not write is replaced only after a question, and No leaves it; once the window
// wrote it, Save replaces it again without a question.
TEST_F(Irf_Dialog, SaveAsksBeforeItReplacesAResolutionFileTheWindowDidNotWrite) {
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the script starts.
  std::ofstream("cw.irf") << "the user's\n";
  // The first save is answered with no, and "answer ok" closes the notice that nothing was
  // written. The second is answered with yes. The third has no answer in the script, because no
  // question may come.
  Template_Script({"field 1460 cw", "field 1488 1", "button 1458", "answer no", "answer ok", "button 1458",
                   "answer yes", "button 1458", "button 1486", "menu 40005"});
  EXPECT_NE(Read_All("cw.irf"), "the user's\n");
  // The record puts the answer behind the question, so one text with "no" or "yes" added finds
  // both boxes.
  const std::string asked = "box exclamation|pelquin|The resolution file cw.irf exists already.\r\nReplace it? -> ";
  EXPECT_TRUE(Recorded(asked + "no")) << Record_Text();
  EXPECT_TRUE(Recorded(asked + "yes"));
  EXPECT_TRUE(Recorded("Nothing was written: cw.irf is left as it is on disk."));
  EXPECT_EQ(kit::Headless_Lines_Left(), 0);
}

TEST_F(Irf_Dialog, Ks2kReadsTheWidthsTheScriptTyped) {
  // One session of the dialog writes three files of different kinds: cw of kind 1, tab of kind 4
  // and tof of kind 5. In tab the first two points share row 1 of the grid, from columns 2 and 6,
  // and the third starts row 2.
  Template_Script({"field 1460 cw", "field 1463 D2B", "field 1488 1", "check 1466 on", "cell 1469 1 1 1.594",
                   "cell 1469 2 1 1.594", "cell 1469 3 1 0", "check 1484 on", "cell 1485 1 1 0.2", "cell 1485 2 1 -0.3",
                   "cell 1485 3 1 0.25", "cell 1485 4 1 0.01", "cell 1485 5 1 0.02", "cell 1485 6 1 0.03",
                   "button 1458", "field 1460 tab", "field 1488 4", "field 1493 3", "cell 1489 2 1 10",
                   "cell 1489 3 1 0.3", "cell 1489 4 1 0.05", "cell 1489 6 1 70", "cell 1489 7 1 0.4",
                   "cell 1489 8 1 0.07", "cell 1489 2 2 140", "cell 1489 3 2 0.9", "cell 1489 4 2 0.2", "button 1458",
                   "field 1460 tof", "field 1488 5", "check 1472 on", "cell 1480 1 1 7476.9", "cell 1480 2 1 -1.5",
                   "check 1476 on", "cell 1482 1 1 1.1", "cell 1482 2 1 17.5", "cell 1482 3 1 0.2", "check 1478 on",
                   "cell 1464 1 1 0", "cell 1464 2 1 0.0326", "cell 1464 3 1 0.597", "cell 1464 4 1 0.0043",
                   "check 1477 on", "cell 1483 2 1 2.25", "button 1458", "button 1486", "menu 40005"});
  EXPECT_FALSE(Recorded("Error Message")) << Record_Text();
  std::string failure;
  ks::Pattern_Settings_Type s;
  ks::Resolution_Data_Type r = Read_By_Ks2k("cw", 1, s, failure);
  ASSERT_EQ(failure, "") << Read_All("cw.irf");
  const std::array<float, 6> widths = {0.2f, -0.3f, 0.25f, 0.01f, 0.02f, 0.03f};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(r.Widths[0][k], widths[k], 1e-6) << k;
  // The wavelength arrives in the pattern's settings and not in the resolution data, so s is a
  // result of the reading as well as its input.
  EXPECT_FLOAT_EQ(s.Lambda1, 1.594f);

  // Clears what the previous file left in the settings, so that nothing of it can pass for a value
  // of the next.
  s = {};
  r = Read_By_Ks2k("tab", 4, s, failure);
  ASSERT_EQ(failure, "") << Read_All("tab.irf");
  ASSERT_EQ(r.N, 3);
  // The reader's table has the quantity first and the point second, the other way round from the
  // template's Table: [0][1] is the angle of the second point and [2][2] the third value of the
  // third point.
  EXPECT_FLOAT_EQ(r.Table[0][1], 70.0f);
  EXPECT_FLOAT_EQ(r.Table[1][1], 0.4f);
  EXPECT_FLOAT_EQ(r.Table[2][2], 0.2f);

  s = {};
  r = Read_By_Ks2k("tof", 5, s, failure);
  ASSERT_EQ(failure, "") << Read_All("tof.irf");
  // The tolerance is wider than for the small values because floats near 7477 lie about 0.0005
  // apart.
  EXPECT_NEAR(r.Dtt1_i, 7476.9f, 1e-2);
  EXPECT_NEAR(r.Dtt2_i, -1.5f, 1e-5);
  EXPECT_NEAR(r.Sig2_i, 1.1f, 1e-6);
  EXPECT_NEAR(r.Sig1_i, 17.5f, 1e-6);
  EXPECT_NEAR(r.Sig0_i, 0.2f, 1e-6);
  EXPECT_NEAR(r.Gamma1_i, 2.25f, 1e-6);
  // Cells 2 and 3 of grid 1464 must arrive as beta0 and alpha1; a mix-up of that order would show
  // here, since the two values differ widely.
  EXPECT_NEAR(r.Beta0_i, 0.0326f, 1e-6);
  EXPECT_NEAR(r.Alpha1_i, 0.597f, 1e-6);
  EXPECT_NEAR(r.Beta1_i, 0.0043f, 1e-6);
}

}  // namespace
