// Tests of the checker's logic without a window: the instruction file, the reflection
// readers, the good reflections, the group test against cctbx's absences, the ranking and
// the report's layouts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/damaged_numbers_support.hpp"
#include "programs/grivane/grivane.hpp"

namespace {

using gv::Check_Result_Type;
using gv::Checker_Message_Type;
using gv::Grivane_Type;

// Checks the checker's functions on lines held in memory and on data files, with no window. Read
// and Read_List wrap the two parsers for the short cases, which compare settings, reflections and
// exact message texts. For the larger cases Expected loads what a data set should give, Check_Case
// runs reading, selection, group test and ranking in the order of the Run command, and
// Compare_With_Cctbx sets the two side by side. The parameterised suites feed that comparison with
// .hkl files and with CIF files of the same reflections.
std::vector<std::string> Data_Lines(const std::string& name) {
  std::vector<std::string> lines;
  // EXPECT does not end the helper: after a file that cannot be read the caller goes on with
  // whatever lines there are, and the failure names the file.
  EXPECT_TRUE(gv::Read_Text_Lines(std::string(ORVL_TEST_DATA) + "/" + name, lines)) << name;
  return lines;
}

// ---------------------------------------------------------------------------------------
// Instruction file
// ---------------------------------------------------------------------------------------

bool Read(const std::vector<std::string>& lines, Grivane_Type& g, Checker_Message_Type& m) {
  // The reset lets one Grivane_Type serve several calls in a test, since nothing of the call
  // before stays in the settings. The name mnte.qkd is only what the messages cite; no such file
  // is opened here.
  gv::Reset_Check_Settings(g);
  return gv::Read_Instruction_Lines(lines, "mnte.qkd", g, m);
}

TEST(Instruction_File, KeywordsInAnyCaseSetTheirSettings) {
  Grivane_Type g;
  Checker_Message_Type m;
  // Besides the keywords, the lines hold what must pass without a fault: a blank line, an unknown
  // keyword (ZZZZ) and a line that starts with "!". The latter names system C, so the T found
  // below shows that it was not obeyed. POWD switches powder data on whatever text follows it.
  ASSERT_TRUE(Read({"syst t", "cent n", "thre 2.5", "TITLE  Manganese telluride", "FILE /data/run 7/mnte.hkl",
                    "HKL_ 2", "nsig 4", "wave 0.71", "CELL 1 2 3 90 90 90", "CELL 5 5 5, 90 90 120 extra",
                    "! SYST C", "POWD anything", "ANGM 60", "DFWH 2", "", "ZZZZ 7"},
                   g, m))
      << m.Text;
  const gv::Check_Settings_Type& s = g.Settings;
  EXPECT_EQ(s.Crystal_System, "T");
  EXPECT_EQ(s.Centring_Answer, "N");
  EXPECT_FALSE(g.Test_Centred);
  EXPECT_FLOAT_EQ(s.Threshold_Percent, 2.5f);
  EXPECT_EQ(s.Title, "Manganese telluride");
  // Only the part after the last separator is kept, and the blank in the folder "run 7" does not
  // cut the path short.
  EXPECT_EQ(s.Reflection_File, "mnte.hkl");
  EXPECT_EQ(s.Hkl_Format, 2);
  EXPECT_FLOAT_EQ(s.Sigma_Factor, 4.0f);
  EXPECT_FLOAT_EQ(s.Wavelength, 0.71f);
  // The second CELL line replaces the first. A comma separates values like a blank does, and the
  // word after the sixth value is ignored.
  EXPECT_EQ(s.Cell_Parameters, (std::array<float, 6>{5, 5, 5, 90, 90, 120}));
  EXPECT_TRUE(s.Powder_Data);
  EXPECT_FLOAT_EQ(s.Max_Angle, 60.0f);
  EXPECT_FLOAT_EQ(s.Fwhm_Factor, 2.0f);
}

TEST(Instruction_File, CentringAndSystemDefaults) {
  Grivane_Type g;
  Checker_Message_Type m;
  // An instruction file with a title alone leaves system M and the centred lattices tested.
  ASSERT_TRUE(Read({"TITL x"}, g, m));
  EXPECT_EQ(g.Settings.Crystal_System, "M");
  EXPECT_EQ(g.Settings.Centring_Answer, "Y");
  EXPECT_TRUE(g.Test_Centred);
  // A missing, an unknown and a plain "y" answer all mean Y; the test above shows that "n"
  // switches the centred lattices off.
  for (const char* cent : {"CENT", "CENT q", "CENT y"}) {
    ASSERT_TRUE(Read({cent}, g, m));
    EXPECT_EQ(g.Settings.Centring_Answer, "Y") << cent;
    EXPECT_TRUE(g.Test_Centred);
  }
  // Backslashes count as separators too, whatever the platform the test runs on.
  ASSERT_TRUE(Read({"FILE C:\\data\\x.hkl"}, g, m));
  EXPECT_EQ(g.Settings.Reflection_File, "x.hkl");
}

TEST(Instruction_File, FaultsEndTheReadingWithAMessage) {
  struct Case {
    std::vector<std::string> lines;
    gv::Message_Box_Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"SYST"}, gv::Message_Box_Kind::Stop, "Crystallographic system was undefined!"},
      {{"SYST Q"}, gv::Message_Box_Kind::Stop, "Illegal crystal system: Q"},
      {{"TITL a", "CELL 5 5 5 90 90"}, gv::Message_Box_Kind::Error,
       "Cannot read the value of CELL in line 2 of mnte.qkd: CELL 5 5 5 90 90"},
      {{"THRE three"}, gv::Message_Box_Kind::Error, "THRE three is not a number at line 1 of mnte.qkd"},
      {{"HKL_ x"}, gv::Message_Box_Kind::Error, "HKL_ x is not a number at line 1 of mnte.qkd"},
      {{"CELL 5 5 5.x 90 90 90"}, gv::Message_Box_Kind::Error, "CELL 5.x is not a number at line 1 of mnte.qkd"},
      {{"LAMB"}, gv::Message_Box_Kind::Error, "Cannot read the value of LAMB in line 1 of mnte.qkd: LAMB"},
  };
  for (const Case& c : cases) {
    // Settings and message are new for each case, so a text left by the case before cannot satisfy
    // the comparison.
    Grivane_Type g;
    Checker_Message_Type m;
    EXPECT_FALSE(Read(c.lines, g, m)) << c.lines[0];
    EXPECT_EQ(m.Kind, c.kind);
    EXPECT_EQ(m.Text, c.text);
  }
}

TEST(Instruction_File, CommandArgumentParts) {
  // The folder keeps its closing separator, and a name without an extension gets .qkd for the
  // instruction file.
  gv::Command_Line_Parts_Type p = gv::Split_Command_Argument("C:\\data\\mnte");
  EXPECT_EQ(p.Folder, "C:\\data\\");
  EXPECT_EQ(p.Code_Name, "mnte");
  EXPECT_EQ(p.Instruction_File, "mnte.qkd");
  // The code name ends at the first dot, not the last: x.y.qkd gives x, while the instruction file
  // keeps its full name.
  p = gv::Split_Command_Argument("x.y.qkd");
  EXPECT_EQ(p.Folder, "");
  EXPECT_EQ(p.Code_Name, "x");
  EXPECT_EQ(p.Instruction_File, "x.y.qkd");
  p = gv::Split_Command_Argument("/tmp/run/p21c.qkd");
  EXPECT_EQ(p.Folder, "/tmp/run/");
  EXPECT_EQ(p.Code_Name, "p21c");
}

// ---------------------------------------------------------------------------------------
// Reflection files
// ---------------------------------------------------------------------------------------

gv::Reflection_List_Type Read_List(const std::vector<std::string>& lines, gv::Check_Settings_Type& s,
                                   gv::Reading_Outcome_Type* outcome = nullptr) {
  // The settings come in by reference because reading may change them: a powder file puts its
  // first line into s.Title, which the powder tests look at afterwards.
  gv::Reflection_List_Type list;
  const gv::Reading_Outcome_Type o = gv::Read_Reflection_Lines(lines, "data.hkl", s, list);
  // A caller that passes an outcome judges the failure itself. For the others a failed reading is
  // a failed test, with the reader's message shown.
  if (outcome) *outcome = o;
  else EXPECT_FALSE(o.Failed) << o.Message;
  return list;
}

TEST(Reflection_Files, ShelxColumnsImpliedDecimalsAndZeroLines) {
  gv::Check_Settings_Type s;
  // Four lines give three reflections: the blank line and the line of zeros both count as 0 0 0,
  // and the line without numbers ends the list without a fault. Text after the sigma column is not
  // read.
  const gv::Reflection_List_Type l =
      Read_List({"   1   2   3    1234   10.5 later", "", "   0   0   0    0.00    0.00", "  xx"}, s);
  ASSERT_EQ(l.Ref.size(), 3u);
  EXPECT_EQ(l.Ref[0].H, (orvl::Hkl_Vector{1, 2, 3}));
  // A number without a point takes its last two digits as decimals, so 1234 is 12.34. The sigma
  // 10.5 has its own point and stays as written.
  EXPECT_FLOAT_EQ(l.Ref[0].Intensity, 12.34f);
  EXPECT_FLOAT_EQ(l.Ref[0].Sigma, 10.5f);
  EXPECT_EQ(l.Ref[1].H, (orvl::Hkl_Vector{0, 0, 0}));
  EXPECT_FLOAT_EQ(l.Max_Intensity, 12.34f);
}

TEST(Reflection_Files, FreeFormatGoesOnOverLines) {
  gv::Check_Settings_Type s;
  s.Hkl_Format = 1;
  // The second reflection is put together from two lines, "0 1" and "0 50, 3", as 0 1 0 with
  // intensity 50 and sigma 3. The words of the last line end the list and are no fault.
  const gv::Reflection_List_Type l = Read_List({"1 0 0 100. 2.", "0 1", "0 50, 3", "end of the list"}, s);
  ASSERT_EQ(l.Ref.size(), 2u);
  EXPECT_EQ(l.Ref[1].H, (orvl::Hkl_Vector{0, 1, 0}));
  EXPECT_FLOAT_EQ(l.Ref[1].Sigma, 3.0f);
}

TEST(Reflection_Files, CifLoopInBothForms) {
  gv::Check_Settings_Type s;
  s.Hkl_Format = 2;
  const std::vector<std::string> head = {"data_x", "loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l",
                                         "_refln_F_squared_meas", "_refln_F_squared_sigma"};
  // Of the four rows only two are kept, because the row 0 0 0 ends the list before 2 0 0 is
  // reached.
  std::vector<std::string> cif = head;
  for (const char* l : {"   1    0    0   123.45     1.20", "  -1    2    3     1000     2.00",
                        "   0    0    0     0.00     0.00", "   2    0    0    99.00     1.00"})
    cif.push_back(l);
  gv::Reflection_List_Type l = Read_List(cif, s);
  ASSERT_EQ(l.Ref.size(), 2u);
  // A CIF number is the number it writes: 1000 is 1000, not 10.00 as in SHELX columns.
  EXPECT_FLOAT_EQ(l.Ref[1].Intensity, 1000.0f);
  // Direction cosines: two lines a reflection, its values read over both.
  cif = head;
  // This further name announces the direction cosines, and with them a second line for every
  // reflection.
  cif.push_back("_refln_nonius_diffracted_cos_cstar");
  for (int i = 1; i <= 10; ++i) {
    // The index is padded to 4 characters, so that the columns stay in place when it grows from 9
    // to 10.
    cif.push_back(orvl::Pad_Text(std::to_string(i), 4) + "    0    0   100000       20");
    cif.push_back("  0.1 0.2 0.3");
  }
  cif.push_back("");
  const gv::Cif_Reflections_Place_Type place = gv::Locate_CIF_Reflections(cif);
  EXPECT_TRUE(place.Direction_Cosines);
  // The place is an index from 0: the seven lines of the head are 0 to 6, the cosine name is 7,
  // and the first data line is 8.
  EXPECT_EQ(place.First_Data_Line, 8u);
  l = Read_List(cif, s);
  ASSERT_EQ(l.Ref.size(), 10u);
  // The tenth reflection having index 10 shows that the cosine lines were passed over and not
  // taken for reflections.
  EXPECT_EQ(l.Ref[9].H, (orvl::Hkl_Vector{10, 0, 0}));
  EXPECT_FLOAT_EQ(l.Ref[0].Intensity, 100000.0f);
  EXPECT_FLOAT_EQ(l.Ref[0].Sigma, 20.0f);
  // No reflection loop: said, naming the file.
  gv::Reading_Outcome_Type o;
  // With an outcome passed in, Read_List lets the reading fail, and the list must then be empty.
  EXPECT_TRUE(Read_List({"data_x", "_cell_length_a 5"}, s, &o).Ref.empty());
  EXPECT_TRUE(o.Failed);
  EXPECT_EQ(o.Message, "The file data.hkl holds no reflection loop (no _refln_F_squared_sigma): no reflection is read");
}

// The reflection loop as CIF lays it out, by its item names: the values and the refusals of
// the cases below are those of the CIF grammar (and of gemmi's and cctbx's reading of them).
TEST(Reflection_Files, CifLoopIsReadByItsNamesInEveryLayout) {
  gv::Check_Settings_Type s;
  s.Hkl_Format = 2;
  const std::vector<std::string> names = {"_refln_index_h", "_refln_index_k", "_refln_index_l",
                                          "_refln_F_squared_meas", "_refln_F_squared_sigma"};
  const auto loop = [&](std::vector<std::string> head, const std::vector<std::string>& rows) {
    std::vector<std::string> lines = {"data_r", "_cell_length_a 5", "loop_"};
    lines.insert(lines.end(), head.begin(), head.end());
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // The indices are kept as floats with the two measured values so that one array holds a row;
    // they are cast back to whole numbers for the comparison.
    std::vector<std::array<float, 5>> read;  // h k l F^2 sigma
    std::string message;                     // the refusal; empty when read
  };
  const std::vector<Case> cases = {
      {"cctbx's whole numbers", loop(names, {"  -4   1   8      297   14.73", "   1   0   0  12  1"}),
       {{-4, 1, 8, 297, 14.73f}, {1, 0, 0, 12, 1}}, ""},
      {"a comment after the names and between rows",
       loop(names, {"# h k l F2 sigma", "-4 1 8 297 14.73", "  # next", "1 0 0 12 1 # last"}),
       {{-4, 1, 8, 297, 14.73f}, {1, 0, 0, 12, 1}}, ""},
      {"a status column", loop({"_refln.index_h", "_refln.index_k", "_refln.index_l", "_refln.F_squared_meas",
                                "_refln.status", "_refln.F_squared_sigma"},
                               {"-4 1 8 297 o 14.73", "1 0 0 12 < 1"}),
       {{-4, 1, 8, 297, 14.73f}, {1, 0, 0, 12, 1}}, ""},
      {"another column order", loop({"_refln_F_squared_sigma", "_refln_F_squared_meas", "_refln_index_l",
                                     "_refln_index_k", "_refln_index_h"},
                                    {"14.73 297 8 1 -4", "1 12 0 0 1"}),
       {{-4, 1, 8, 297, 14.73f}, {1, 0, 0, 12, 1}}, ""},
      {"CIF numbers", loop(names, {"-4 1 8 2.97e+02(15) '14.73'", "+1 0 0 .12E2 1."}),
       {{-4, 1, 8, 297, 14.73f}, {1, 0, 0, 12, 1}}, ""},
      {"rows over lines and on one line", loop(names, {"-4 1 8", "297 14.73 1 0 0 12 1"}),
       {{-4, 1, 8, 297, 14.73f}, {1, 0, 0, 12, 1}}, ""},
      {"a row 0 0 0 ends the list", loop(names, {"-4 1 8 297 14.73", "0 0 0 0 0", "1 0 0 12 1"}),
       {{-4, 1, 8, 297, 14.73f}}, ""},
      {"one reflection as pairs",
       {"data_r", "_refln_index_h -4", "_refln_index_k 1", "_refln_index_l 8", "_refln_F_squared_meas 297",
        "_refln_F_squared_sigma 14.73"},
       {{-4, 1, 8, 297, 14.73f}}, ""},
      {"F squared unknown", loop(names, {"-4 1 8 297 14.73", "1 0 0 ? 1"}), {{-4, 1, 8, 297, 14.73f}}, ""},
      {"a damaged number", loop(names, {"-4 1 8 297 14.73", "1 0 0 12x 1"}), {},
       "F squared 12x is not a number at line 10 of data.cif"},
      {"a damaged index", loop(names, {"-4 1.5 8 297 14.73"}), {}, "The index 1.5 is not a number at line 9 of data.cif"},
      {"a short last row", loop(names, {"-4 1 8 297 14.73", "1 0 0 12"}), {},
       "The reflection at line 10 of data.cif gives fewer values than the loop's names"},
      {"no rows", loop(names, {}), {},
       "The reflection loop gives no reflection (loop of line 3 of data.cif): it has no rows"},
      {"a first row 0 0 0", loop(names, {"0 0 0 0 0", "1 0 0 12 1"}), {},
       "The reflection loop gives no reflection (loop of line 3 of data.cif)"},
      {"no F squared", loop({"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_squared_sigma"},
                            {"1 0 0 1"}),
       {}, "The reflection loop gives no _refln_F_squared_meas (loop of line 3 of data.cif)"},
      {"direction cosines without the second line",
       loop({"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_squared_meas", "_refln_F_squared_sigma",
             "_refln_nonius_diffracted_cos_cstar"},
            {"1 0 0 100 2", "0.1 0.2", "2 0 0 50 1"}),
       {}, "The reflection at line 12 of data.cif has no second line (the loop gives direction cosines: two lines a "
           "reflection)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gv::Reflection_List_Type list;
    const gv::Reading_Outcome_Type o = gv::Read_Reflection_Lines(c.lines, "data.cif", s, list);
    // A case expects a refusal exactly when it has a message, so both an unexpected failure and a
    // missing one are caught.
    EXPECT_EQ(o.Failed, !c.message.empty()) << o.Message;
    if (o.Failed) {
      EXPECT_EQ(o.Message, c.message);
      continue;
    }
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(list.Ref.size(), c.read.size());
    for (std::size_t i = 0; i < c.read.size(); ++i) {
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(list.Ref[i].H[k], static_cast<int32_t>(c.read[i][k]));
      EXPECT_FLOAT_EQ(list.Ref[i].Intensity, c.read[i][3]);
      EXPECT_FLOAT_EQ(list.Ref[i].Sigma, c.read[i][4]);
    }
  }
  // A reflection left out is said, naming the file and its line.
  gv::Reflection_List_Type list;
  const gv::Reading_Outcome_Type o = gv::Read_Reflection_Lines(
      loop(names, {"-4 1 8 297 14.73", "1 0 0 ? 1", "2 0 0 5 ."}), "data.cif", s, list);
  ASSERT_EQ(o.Notes.size(), 1u);
  EXPECT_EQ(o.Notes[0],
            " => 2 reflections of data.cif (the first at line 10) give F squared or its sigma as ? or . and are left out");
}

TEST(Reflection_Files, CifItems) {
  struct Case {
    std::vector<std::string> lines;
    std::string wave;
  };
  const std::vector<Case> cases = {
      {{"_diffrn_radiation_wavelength  0.71073"}, "0.71073"},
      {{"_diffrn_radiation_wavelength_id 1", "_diffrn_radiation_wavelength '1.5406'"}, "1.5406"},
      {{"_diffrn_radiation_wavelength ?"}, ""},
      {{"loop_", "_diffrn_radiation_wavelength", "_diffrn_radiation_wavelength_id", " 0.7107 a", "1.2 b"}, "0.7107"},
      {{"data_x"}, ""},
      // Comments and text fields are no data; a value may stand on the next line, a comment
      // after it.
      {{"# _diffrn_radiation_wavelength 9.9", "_diffrn_radiation_wavelength 0.71073"}, "0.71073"},
      {{"_publ_section_comment", ";", "_diffrn_radiation_wavelength 9.9", ";", "_diffrn_radiation_wavelength 1.5406"},
       "1.5406"},
      {{"_diffrn_radiation_wavelength", "# Cu", "1.5406"}, "1.5406"},
      {{"_diffrn_radiation_wavelength 1.5406 # Cu Ka1"}, "1.5406"},
      // Two items on a line, the wavelength the second; a value in a text field.
      {{"_diffrn_radiation_type 'Mo Ka' _diffrn_radiation_wavelength 0.71073"}, "0.71073"},
      {{"_diffrn_radiation_wavelength", ";", "0.71073", ";"}, "0.71073"},
      {{"loop_", "_diffrn_radiation_wavelength_id", "_diffrn_radiation_wavelength", "a 0.7107", "b 1.2"}, "0.7107"},
  };
  for (const Case& c : cases) {
    // The value starts as "old" so that an item that is absent or given as ? must be seen to clear
    // it, not merely to leave it alone.
    std::string value = "old";
    gv::Read_CIF_Item(c.lines, "WAVE ", value);
    EXPECT_EQ(value, c.wave) << c.lines[0];
  }
  std::string value = "old";
  // The keyword picks the CIF item to look for, and the quotes around the value are taken off.
  gv::Read_CIF_Item({"_symmetry_cell_setting 'monoclinic'"}, "symmetry", value);
  EXPECT_EQ(value, "monoclinic");
  // A keyword that stands for no item leaves the value as it was.
  gv::Read_CIF_Item({"_symmetry_cell_setting x"}, "other", value);
  EXPECT_EQ(value, "monoclinic");
  EXPECT_TRUE(gv::Read_CIF_Item_Value({"_cell_length_a  5.43"}, "_cell_length_a", value));
  EXPECT_EQ(value, "5.43");
  // An item that is present but unknown counts as not found.
  EXPECT_FALSE(gv::Read_CIF_Item_Value({"_cell_length_a  ?"}, "_cell_length_a", value));
  // The first _cell_length_a lies between two semicolon lines and is therefore text; taking it
  // would give 9.9. The real item has its value on the next line.
  EXPECT_TRUE(gv::Read_CIF_Item_Value({";", "_cell_length_a 9.9", ";", "_cell_length_a", "5.43"}, "_cell_length_a", value));
  EXPECT_EQ(value, "5.43");
}

// Makes a powder file of a title, a count line and two lines for each reflection. The reflection
// numbered beyond_at is placed at 90 degrees with intensity 9999; numbering starts at 1, so 0 asks
// for none.
std::vector<std::string> Powder_Lines(int32_t count, int32_t beyond_at) {
  std::vector<std::string> lines = {"Integrated intensities Pattern", std::to_string(count) + "  SPGr: P n m a <-"};
  for (int32_t i = 1; i <= count; ++i) {
    // The angles rise by 0.2 from 5.2: the 200th is at 45, well below the limit of 60 that the
    // tests set.
    const double tt = i == beyond_at ? 90.0 : 5.0 + 0.2 * i;
    std::ostringstream line;
    // The text has a line break in its middle and is cut there into two lines. Reflection 3 gives
    // "3 0 0 103 1.0" and " 5.6 0.05".
    line << i << " 0 0 " << (i == beyond_at ? 9999.0 : 100.0 + i) << " 1.0\n " << tt << " 0.05";
    std::istringstream split(line.str());
    std::string a, b;
    std::getline(split, a);
    std::getline(split, b);
    lines.push_back(a);
    lines.push_back(b);
  }
  return lines;
}

TEST(Reflection_Files, PowderStopsBeyondTheMaximumAngle) {
  gv::Check_Settings_Type s;
  s.Powder_Data = true;
  s.Max_Angle = 60.0f;
  // Reflection 150 lies beyond 60 degrees and ends the reading, so 149 are kept although the 50
  // after it are within the limit.
  const gv::Reflection_List_Type l = Read_List(Powder_Lines(200, 150), s);
  EXPECT_EQ(l.Ref.size(), 149u);
  // The reflection that ended the reading is not in the list, yet its intensity still counts for
  // the maximum.
  EXPECT_FLOAT_EQ(l.Max_Intensity, 9999.0f);
  EXPECT_EQ(s.Title, "Integrated intensities Pattern");
}

TEST(Reflection_Files, PowderFaults) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, "The file data.hkl is empty: a title line is expected in line 1"},
      {{"title only"}, "Error reading the number of reflections in file data.hkl (line 2)"},
      {{"title", "many"}, "Error reading the number of reflections in file data.hkl (line 2)"},
      {{"title", "4"}, "The number of reflections read  4 is too low!"},
  };
  for (const Case& c : cases) {
    gv::Check_Settings_Type s;
    s.Powder_Data = true;
    gv::Reading_Outcome_Type o;
    Read_List(c.lines, s, &o);
    EXPECT_TRUE(o.Failed);
    EXPECT_EQ(o.Message, c.message);
  }
}

// A row with a word that is no number among its numbers is refused naming the file and the
// line, in every form, never taken for the end of the list.
TEST(Reflection_Files, ARowWithADamagedNumberIsRefusedAtItsLine) {
  struct Case {
    std::string what;
    bool powder;
    int32_t format;
    std::vector<std::string> lines;
    std::string message;
  };
  // One damaged number in each form: a lone word, a letter at the end of a number and a second
  // decimal point. The line in the message is that of the damaged row, counted with the title and
  // count lines for powder data. Here the powder row stands on one line, where Powder_Lines
  // spreads it over two.
  const std::vector<Case> cases = {
      {"free", false, 1, {"1 0 0 100. 2.", "1 1 1 x 1"}, "The reflection x is not a number at line 2 of data.hkl"},
      {"shelx", false, 0, {"   1   2   3   12.34   10.50", "   1   2   4   12.3x   10.50"},
       "The reflection 12.3x is not a number at line 2 of data.hkl"},
      {"powder", true, 0, {"t", "5", "0 1 1 674.02 26.96 22.3035 0.0938", "1 0 1 164.67 13.83 24.46.92 0.0937"},
       "The reflection 24.46.92 is not a number at line 4 of data.hkl"},
  };
  for (const Case& c : cases) {
    gv::Check_Settings_Type s;
    s.Powder_Data = c.powder;
    s.Hkl_Format = c.format;
    gv::Reading_Outcome_Type o;
    Read_List(c.lines, s, &o);
    EXPECT_TRUE(o.Failed) << c.what;
    EXPECT_EQ(o.Message, c.message) << c.what;
  }
  // Every number of the examples' rows, damaged in turn, a sign doubled or alone too.
  const std::pair<std::string, bool> files[] = {{"pnma.hkl", true}, {"p21c.hkl", false}};
  for (const auto& [file, powder] : files) {
    std::vector<std::string> lines;
    ASSERT_TRUE(gv::Read_Text_Lines(std::string(GV_EXAMPLES_DIR) + "/" + file, lines));
    // The lines are joined again because the helper takes the file as a single text and gives its
    // damaged forms back as one.
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // Plain copies for the lambda below, as not every compiler lets a lambda capture the names of
    // a structured binding.
    const bool is_powder = powder;
    const std::string name = file;
    EXPECT_GT(damaged_numbers_test::Expect_Every_Number_Read_Whole(
                  name, text, "", is_powder ? 3 : 1,
                  [&](const std::string& t) {
                    // Settings and list are new for each damaged text, since a reading can change
                    // the settings.
                    gv::Check_Settings_Type s;
                    s.Powder_Data = is_powder;
                    gv::Reflection_List_Type list;
                    const gv::Reading_Outcome_Type o =
                        gv::Read_Reflection_Lines(damaged_numbers_test::Lines_Of(t), name, s, list);
                    damaged_numbers_test::Reading_Type r{o.Failed, o.Message, {}};
                    // Indices, intensity, sigma, angle and width all go into the result text, so a
                    // number that is misread in any of them changes the text.
                    for (const gv::Checker_Reflection_Type& x : list.Ref)
                      r.Result += std::to_string(x.H[0]) + " " + std::to_string(x.H[1]) + " " + std::to_string(x.H[2]) +
                                  " " + std::to_string(x.Intensity) + " " + std::to_string(x.Sigma) + " " +
                                  std::to_string(x.Two_Theta) + " " + std::to_string(x.Fwhm) + "\n";
                    return r;
                  },
                  damaged_numbers_test::Damage_Kinds_With_Signs()),
              20)
        << file;
  }
}

// A byte-order mark before the first line (as Windows editors write it) is nothing: the
// powder file keeps its title, the instruction file its first keyword.
TEST(Reflection_Files, AByteOrderMarkBeforeTheFirstLineIsNothing) {
  const std::string bom = "\xEF\xBB\xBF";
  // The process number keeps test programs that run at the same time from writing to the same
  // file.
  const std::string path = testing::TempDir() + "grivane_bom_" + std::to_string(::getpid());
  const auto lines_of = [&](const std::vector<std::string>& lines, const char* end) {
    // Binary mode writes the line ends exactly as given; a text stream may translate "\n" on some
    // platforms.
    std::ofstream out(path, std::ios::binary);
    out << bom;
    for (const std::string& l : lines) out << l << end;
    // Closing puts the buffered text into the file before it is read back through its path.
    out.close();
    std::vector<std::string> read;
    EXPECT_TRUE(gv::Read_Text_Lines(path, read));
    return read;
  };
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    gv::Check_Settings_Type s;
    s.Powder_Data = true;
    s.Max_Angle = 60.0f;
    // With no reflection beyond the limit the angles end at 9 degrees, so all 20 must be kept. The
    // title compares equal only when no byte of the mark is left before it.
    const gv::Reflection_List_Type l = Read_List(lines_of(Powder_Lines(20, 0), end), s);
    EXPECT_EQ(s.Title, "Integrated intensities Pattern");
    EXPECT_EQ(l.Ref.size(), 20u);
    Grivane_Type g;
    Checker_Message_Type m;
    ASSERT_TRUE(Read(lines_of({"TITLE Manganese telluride", "SYST T"}, end), g, m)) << m.Text;
    EXPECT_EQ(g.Settings.Title, "Manganese telluride");
  }
  std::remove(path.c_str());
}

// ---------------------------------------------------------------------------------------
// Good reflections and the group test
// ---------------------------------------------------------------------------------------

TEST(Good_Reflections, SingleCrystalNeedsMoreThanNSigma) {
  gv::Check_Settings_Type s;
  Check_Result_Type c;
  // With a sigma of 10 the limit lies at 30. Exactly 30.0 is not good and 30.1 is; 29.0 fails as
  // well, which leaves 5 good of 7, enough for the check to go on.
  for (const float i : {30.0f, 30.1f, 29.0f, 100.0f, 200.0f, 300.0f, 400.0f})
    c.List.Ref.push_back({{1, 0, 0}, i, 10.0f, 0, 0, 0});
  gv::Select_Good_Reflections(s, c);
  EXPECT_EQ(c.Good_Count, 5);
  EXPECT_EQ(c.List.Ref[0].Good, 0);
  EXPECT_FALSE(c.Too_Few_Good);
}

TEST(Good_Reflections, PowderWithFourReflectionsHasTooFew) {
  gv::Check_Settings_Type s;
  s.Powder_Data = true;
  Check_Result_Type c;
  // The peaks are 5 degrees apart with a width of 0.1, so overlap excludes none of them. The
  // fourth, the last of the list, is still not good, and the 3 that remain are too few.
  for (int i = 0; i < 4; ++i) c.List.Ref.push_back({{i, 0, 0}, 10.0f, 1.0f, 10.0f + 5.0f * i, 0.1f, 0});
  gv::Select_Good_Reflections(s, c);
  EXPECT_EQ(c.Good_Count, 3);
  EXPECT_EQ(c.List.Ref[3].Good, 0);
  EXPECT_TRUE(c.Too_Few_Good);
  // The factor in the message is the default of the settings, which this test does not change.
  EXPECT_EQ(gv::Too_Few_Good_Text(s), "Too few GOOD reflections! \r\n... diminish de value of DFW, now DFW=   1.5000");
}

TEST(Group_Test, ThresholdEdgeAndUnobservedAbsences) {
  // P 21 21 21 forbids h 0 0, 0 k 0 and 0 0 l with odd indices.
  gv::Check_Settings_Type s;
  // 25 % of the maximum intensity 400 gives an observed minimum of 100, the intensity of the first
  // reflection.
  s.Threshold_Percent = 25.0f;
  Check_Result_Type c;
  // The system letter is accepted in lower case too.
  c.System = *gv::Rows_Of_System("o");
  c.List.Max_Intensity = 400.0f;
  // For P 21 21 21 the first two reflections are forbidden and 2 1 1 is allowed. The last number
  // of each entry is its good flag, set by hand because Select_Good_Reflections is not called
  // here.
  c.List.Ref = {{{1, 0, 0}, 100.0f, 1.0f, 0, 0, 1},   // at the minimum: neither absence nor rejection
                {{0, 3, 0}, 900.0f, 1000.0f, 0, 0, 0}, // strong but not good: an absence
                {{2, 1, 1}, 900.0f, 1.0f, 0, 0, 1}};
  orvl::Space_Group_Type group;
  gv::Test_Group_Rows(s, true, c, group);
  // The group is looked for by its number 19 and not by its position, which depends on the other
  // groups that pass.
  const auto found = std::find_if(c.Possible.begin(), c.Possible.end(),
                                  [](const gv::Possible_Group_Type& p) { return orvl::Spgr_Info_Row(p.Row).Number == 19; });
  // The numbers of the possible groups are gathered only to be shown if group 19 is not among
  // them.
  std::string numbers;
  for (const auto& p : c.Possible) numbers += std::to_string(orvl::Spgr_Info_Row(p.Row).Number) + " ";
  ASSERT_NE(found, c.Possible.end()) << numbers;
  // Only 0 3 0 counts as an absence: it is forbidden and not good, in spite of its intensity of
  // 900.
  EXPECT_EQ(found->Absence_Count, 1);
  EXPECT_EQ(c.Observed_Minimum, 100.0f);
  // Observed above the minimum: P 21 21 21 is impossible.
  c.List.Ref[0].Intensity = 100.5f;
  // The second test uses the same result object, so it must replace the groups of the first. One
  // good forbidden reflection at 100.5, just over the minimum, is enough to exclude the group.
  gv::Test_Group_Rows(s, true, c, group);
  EXPECT_TRUE(std::none_of(c.Possible.begin(), c.Possible.end(),
                           [](const gv::Possible_Group_Type& p) { return orvl::Spgr_Info_Row(p.Row).Number == 19; }));
}

TEST(Group_Test, LongHallSymbolsBuildTheirGroups) {
  // The table is set up before its rows are looked at, as no other call in this test does it.
  orvl::Set_Spgr_Info_Table();
  // The rows are numbered from 1, and the last one is included.
  for (int32_t row = 1; row <= orvl::Spgr_Info_Count; ++row) {
    orvl::Space_Group_Type g;
    gv::Build_Row_Group(row, g);
    ASSERT_FALSE(orvl::Symmetry_Error()) << row << " " << orvl::Spgr_Info_Row(row).Hall_Symbol;
    // The number found for the group built must be the one listed in its table row.
    EXPECT_EQ(g.Number, orvl::Spgr_Info_Row(row).Number) << row;
  }
}

// ---------------------------------------------------------------------------------------
// The cases of tools/grivane/make_grivane_cases.py: the possible groups, their absence
// counts and peak counts are those that cctbx's absences give.
// ---------------------------------------------------------------------------------------

struct Expected_Type {
  std::string Kind, System, Centred;
  int32_t Known = 0;
  // The number of reflections that reading the case's data file must give.
  std::size_t Count = 0;
  float Wavelength = 0, Max_Angle = 0, Fwhm = 0;
  std::array<float, 6> Cell{};
  int32_t Good = 0;
  std::vector<std::array<int32_t, 3>> Rows;  // row, absences, peaks (-1 unpinned)
};

Expected_Type Expected(const std::string& name) {
  Expected_Type e;
  const std::vector<std::string> lines = Data_Lines(name + ".expected");
  std::istringstream head(lines.at(0));
  head >> e.Kind >> e.System >> e.Centred >> e.Known >> e.Count;
  // Only a powder case has these values in its first line, in this order: wavelength, six cell
  // parameters, maximum angle, width factor and good count. For a single crystal they stay 0.
  if (e.Kind == "powder") {
    head >> e.Wavelength;
    for (float& x : e.Cell) head >> x;
    head >> e.Max_Angle >> e.Fwhm >> e.Good;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream row(lines[i]);
    // The peak count starts as -1, which Compare_With_Cctbx takes to mean that there is nothing to
    // compare.
    std::array<int32_t, 3> r{0, 0, -1};
    // Read as text because a row may give "-" for its peaks, which cannot be extracted as a
    // number.
    std::string peaks;
    row >> r[0] >> r[1] >> peaks;
    if (!peaks.empty() && peaks != "-") r[2] = std::stoi(peaks);
    e.Rows.push_back(r);
  }
  return e;
}

/// Runs the check of case `name` (a file of the test data) without a window.
Check_Result_Type Check_Case(const std::string& name, const std::string& file, const Expected_Type& e) {
  Grivane_Type g;
  gv::Check_Settings_Type& s = g.Settings;
  s.Crystal_System = e.System;
  s.Powder_Data = e.Kind == "powder";
  // These values come from the expected file. The threshold and the sigma factor are not set and
  // keep their defaults.
  s.Wavelength = e.Wavelength;
  s.Cell_Parameters = e.Cell;
  s.Max_Angle = e.Max_Angle;
  s.Fwhm_Factor = e.Fwhm;
  g.Test_Centred = e.Centred == "Y";
  // The file's extension chooses the reader: 2 for CIF, otherwise 0 for SHELX columns. Powder data
  // are marked by Powder_Data.
  s.Hkl_Format = file.ends_with(".cif") ? 2 : 0;
  Check_Result_Type c;
  // The optional is used without a look inside, so an expected file has to name a known system.
  c.System = *gv::Rows_Of_System(s.Crystal_System);
  std::vector<std::string> lines;
  EXPECT_TRUE(gv::Read_Text_Lines(file, lines));
  const gv::Reading_Outcome_Type o = gv::Read_Reflection_Lines(lines, file, s, c.List);
  EXPECT_FALSE(o.Failed) << o.Message;
  EXPECT_EQ(c.List.Ref.size(), e.Count) << name;
  // The selection must come before the group test, which relies on the good flags, and the ranking
  // last, as it orders the groups that the test found.
  gv::Select_Good_Reflections(s, c);
  if (s.Powder_Data) {
    EXPECT_EQ(c.Good_Count, e.Good) << name;
    // An empty answer means that the settings allow powder groups to be ranked; the Run command
    // asks the same before it reads the reflections.
    EXPECT_EQ(gv::Powder_Ranking_Refusal(s), "");
  }
  EXPECT_FALSE(c.Too_Few_Good) << name;
  gv::Test_Group_Rows(s, g.Test_Centred, c, g.Group);
  gv::Rank_Possible_Groups(s, c, g.Group);
  return c;
}

void Compare_With_Cctbx(const std::string& name, const std::string& file) {
  SCOPED_TRACE(name);
  const Expected_Type e = Expected(name);
  const Check_Result_Type c = Check_Case(name, file, e);
  // The loop below uses one index for both lists, so a difference in size ends the comparison
  // here.
  ASSERT_EQ(c.Possible.size(), e.Rows.size());
  for (std::size_t i = 0; i < e.Rows.size(); ++i) {
    // Possible is compared position by position with the rows of the expected file. The ranking
    // does not show here, because it is kept in Order.
    EXPECT_EQ(c.Possible[i].Row, e.Rows[i][0]);
    EXPECT_EQ(c.Possible[i].Absence_Count, e.Rows[i][1]) << "row " << e.Rows[i][0];
    if (e.Rows[i][2] >= 0) {
      EXPECT_EQ(c.Possible[i].Peak_Count, e.Rows[i][2]) << "row " << e.Rows[i][0];
    }
  }
  // Ranked: absences decreasing (single crystal), merits decreasing (powder).
  ASSERT_EQ(c.Order.size(), c.Possible.size());
  // Each group is compared with the one before it, which is enough to prove the whole order. Equal
  // values may follow each other, so ties do not fail.
  for (std::size_t k = 1; k < c.Order.size(); ++k) {
    // Order gives places in Possible, not rows of the space-group table.
    const gv::Possible_Group_Type& a = c.Possible[static_cast<std::size_t>(c.Order[k - 1])];
    const gv::Possible_Group_Type& b = c.Possible[static_cast<std::size_t>(c.Order[k])];
    if (e.Kind == "powder") {
      EXPECT_GE(a.Merit, b.Merit);
    } else {
      EXPECT_GE(a.Absence_Count, b.Absence_Count);
    }
  }
}

class Cctbx_Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Cctbx_Case, PossibleGroupsAreThoseCctbxAllows) {
  // One name leads to two files, name.expected and name.hkl. Whether a case is powder or single
  // crystal is read from the first of them, not from the prefix of its name.
  Compare_With_Cctbx(GetParam(), std::string(ORVL_TEST_DATA) + "/" + GetParam() + ".hkl");
}

INSTANTIATE_TEST_SUITE_P(
    Synthetic, Cctbx_Case,
    ::testing::Values("sc_p21c", "sc_c2c", "sc_c2c_primitive", "sc_pnma", "sc_fddd", "sc_ibca", "sc_i41amd",
                      "sc_p42nbc", "sc_r3c", "sc_p3121", "sc_p63mmc", "sc_p61", "sc_fd3m", "sc_ia3d", "sc_pa3",
                      "pw_pnma", "pw_p21c", "pw_i41amd", "pw_r3c", "pw_p63mmc", "pw_ia3d"));

// The same reflections as reflection CIFs of other writers (tools/grivane/make_reflection_cifs.py:
// cctbx's, and gemmi's with a status column, with comments in the older spelling, with the
// columns in another order), which cctbx and gemmi read as the .hkl file: each is checked as
// the .hkl file is.
class Cif_Writer_Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Cif_Writer_Case, ReflectionCifsOfOtherWritersCheckAsTheirHklFile) {
  for (const char* style : {"cctbx", "status", "comments", "reordered"}) {
    SCOPED_TRACE(style);
    // The four styles share the expected file of the .hkl case, so each must give the same groups
    // and absence counts.
    Compare_With_Cctbx(GetParam(), std::string(ORVL_TEST_DATA) + "/refln_cif/" + GetParam() + "_" + style + ".cif");
  }
}

// Three cases in four styles make 12 CIF files.
INSTANTIATE_TEST_SUITE_P(Writers, Cif_Writer_Case, ::testing::Values("sc_p21c", "sc_pnma", "sc_ibca"));

TEST(Cctbx_Case, CentredGroupsAreSkippedWhenNotTested) {
  // Whether the centred lattices are tested is taken from this file by Check_Case.
  const Expected_Type e = Expected("sc_ibca");
  const Check_Result_Type c = Check_Case("sc_ibca", std::string(ORVL_TEST_DATA) + "/sc_ibca.hkl", e);
  // The symbol is left-adjusted first, so that its first character is the lattice letter; P is the
  // primitive lattice.
  for (const gv::Possible_Group_Type& p : c.Possible)
    EXPECT_EQ(orvl::Adjust_Left(orvl::Spgr_Info_Row(p.Row).HM_Symbol)[0], 'P');
}

// ---------------------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------------------

int32_t Row_Of(std::string_view symbol) {
  // Looks for the symbol exactly as the table writes it, in capitals, and returns the first row
  // that has it. As rows start at 1, the 0 at the end means not found.
  orvl::Set_Spgr_Info_Table();
  for (int32_t r = 1; r <= orvl::Spgr_Info_Count; ++r)
    if (orvl::Trim_Text(orvl::Spgr_Info_Row(r).HM_Symbol) == symbol) return r;
  return 0;
}

TEST(Report, GroupLineColumns) {
  gv::Check_Settings_Type s;
  s.Powder_Data = true;
  gv::Possible_Group_Type p;
  p.Row = Row_Of("P N M A");
  p.Merit = 1.5f;
  const std::string line = gv::Report_Group_Line(s, p);
  // 10 for the number, 19 blanks, 12 for the first symbol, 10 blanks, 15 for the second and 8 for
  // the value add up to 74. The fields therefore start at columns 0, 29, 51 and 66, where the
  // pieces below are cut.
  ASSERT_EQ(line.size(), 74u);
  EXPECT_EQ(line.substr(0, 10), "        62");
  EXPECT_EQ(line.substr(29, 12), "P n m a     ");
  EXPECT_EQ(line.substr(51, 15), "-P 2ac 2n      ");
  EXPECT_EQ(line.substr(66), "    1.50");
  // For a single crystal the last 8 columns hold the absence count as a whole number, and the
  // other columns stay where they are.
  s.Powder_Data = false;
  p.Row = Row_Of("P 63/M M C");
  p.Absence_Count = 12;
  EXPECT_EQ(gv::Report_Group_Line(s, p).substr(29, 12), "P 63/m m c  ");
  EXPECT_EQ(gv::Report_Group_Line(s, p).substr(66), "      12");
  p.Row = Row_Of("R -3 C:R");
  // A symbol missing from the table would give row 0, so the test stops before it formats that
  // row.
  ASSERT_GT(p.Row, 0);
  // The letter after the colon is put in lower case like the rest; only the first character keeps
  // its form.
  EXPECT_EQ(gv::Report_Group_Line(s, p).substr(29, 12), "R -3 c:r    ");
}

TEST(Report, HeadSummaryAndReflectionLines) {
  gv::Check_Settings_Type s;
  s.Reflection_File = "mnte.hkl";
  // The title is longer than the 75 characters of the banner lines and must still appear uncut.
  s.Title = std::string(80, 'T');
  Check_Result_Type c;
  c.System = *gv::Rows_Of_System("O");
  // Six digits, one more than the field of the good count holds, which gives the stars expected
  // below.
  c.Good_Count = 100000;
  gv::Report_Lines_Type r;
  gv::Report_Head(s, c, r);
  // An opening blank line, 7 of the banner, a blank line with the heading of the conditions, the 4
  // conditions, and the title between two blank lines: 17 in all. The conditions therefore start
  // at index 10.
  ASSERT_EQ(r.Screen.size(), 1u + 7u + 2u + 4u + 3u);
  EXPECT_EQ(r.Screen[0], "    ");
  EXPECT_EQ(r.Screen[1], "   " + std::string(71, '-') + " ");
  EXPECT_EQ(r.Screen[2].size(), 75u);
  EXPECT_EQ(r.Screen[10], "                Input hkl-file      : mnte.hkl");
  EXPECT_EQ(r.Screen[11], "                Crystal System      : Orthorhombic");
  EXPECT_EQ(r.Screen[12], "                Check centred cells?: y");
  EXPECT_EQ(r.Screen[13], "                Threshold in %      :     3.00");
  EXPECT_EQ(r.Screen[15], " => Title of the hkl file: " + std::string(80, 'T'));
  // The headings come last in the file's lines, ready for the reflection rows.
  EXPECT_EQ(r.File.back(), "       h   k   l   Intensity       Sigma    Goodness(1: good) ");
  EXPECT_EQ(r.File[r.File.size() - 3], " => List of read reflections:");
  gv::Checker_Reflection_Type x{{1, -2, 3}, 12.5f, 0.5f, 0, 0, 1};
  EXPECT_EQ(gv::Report_Reflection_Line(s, x), "       1  -2   3     12.5000      0.5000   1");
  s.Powder_Data = true;
  x.Two_Theta = 20.25f;
  x.Fwhm = 0.1f;
  // 4 blanks, three indices of 4, four values of 12 and a flag of 4 make 68 characters; the
  // single-crystal row above has two values fewer.
  EXPECT_EQ(gv::Report_Reflection_Line(s, x).size(), 68u);
  gv::Report_Lines_Type g;
  gv::Report_Groups(s, c, g);
  // Index 0 is a blank line, so the four summary lines are 1 to 4, the total is 6 and the
  // headings, after a rule, are 8.
  EXPECT_EQ(g.File[1], " => Number of good reflections  : *****");
  // No group was tested here: 247 follows from the first and last table rows of the orthorhombic
  // system.
  EXPECT_EQ(g.File[4], "    Number of Space Group tested: 247");
  EXPECT_EQ(g.File[6], " => LIST OF POSSIBLE SPACE GROUPS, a total of   0 groups are possible");
  EXPECT_EQ(g.File[8], "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit ");
  // Powder conditions carry the two powder-only lines.
  gv::Report_Lines_Type p;
  gv::Report_Head(s, c, p);
  // The two lines take the places 13 and 14 and push the threshold from 13 to 15. Both show the
  // defaults of the settings.
  EXPECT_EQ(p.Screen[13], "                Maximum angle       :  40.0000");
  EXPECT_EQ(p.Screen[14], "                Number of FWHMs     :   1.5000");
}

}  // namespace
