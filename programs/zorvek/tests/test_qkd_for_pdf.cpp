// Tests of the QKD file of the PDF program: the panel lines, the panels read into a
// structure and written back, the file with its fixed lines read back by the library's
// QKD reader and by the PDF program, and the dialog's imports, refusals and run request.
#include <gtest/gtest.h>

#include "library/formats/structure_files.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/shell/qkd_for_pdf.hpp"
#include "programs/zorvek/tests/zorvek_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using zv_test::Recorded;
using zv_test::Scratch;

// The store, the file name and the run flag belong to the fixture, not to one run, so a second Run
// in the same test opens the dialog on what the first one left.
class QKD_For_PDF : public ::testing::Test {
 protected:
  // Relative names such as PDF_QKD_File.qkd then land in the scratch folder, and the tests read
  // them back by the same names.
  void SetUp() override { fs::current_path(scratch_.path()); }
  void TearDown() override { kit::Close_Kit(); }
  // Plays one whole opening of the dialog. The script has to end with an entry that closes it,
  // such as button 2 or a successful save. The recorded boxes can still be queried after the kit
  // is closed.
  void Run(std::vector<std::string> script) {
    zv_test::Start(z_, std::move(script));
    zv::QKD_For_PDF_Dialog(z_, qkdfile_, run_now_);
    kit::Close_Kit();
  }
  zv_test::Environment_Guard guard_;
  Scratch scratch_{"qkd"};
  zv::Zorvek_Type z_;
  std::string qkdfile_;
  bool run_now_ = false;
};

// CR LF, a lone LF and a lone CR each end one line, and a last line without an ending still
// counts. Empty lines and lines of blanks are dropped, so the result can be shorter than the text.
// A line is cut at 132 characters: 140 give 132.
TEST_F(QKD_For_PDF, PanelLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {"Atom A\r\nAtom B\r\n", {"Atom A", "Atom B"}},
      {"Atom A\nAtom B", {"Atom A", "Atom B"}},  // line feeds alone, the last line unended
      {"Atom A\rAtom B\r", {"Atom A", "Atom B"}},  // carriage returns alone
      {"\r\n   \r\nAtom C\r\n", {"Atom C"}},
      {"", {}},
      {std::string(140, 'x') + "\n", {std::string(132, 'x')}},
  };
  for (const Case& c : cases) EXPECT_EQ(zv::Split_Text_Lines(c.text), c.lines) << c.text;
}

// Read_Atoms_Panel takes in the cell and group texts as well as the atoms, and Panel_Texts writes
// all three anew from the parsed values, so the result has fixed columns instead of the typed
// spacing: 5.4309 comes back as 5.43090, twelve characters wide.
TEST_F(QKD_For_PDF, PanelsReadAndWrittenBack) {
  zv::QKD_PDF_Type q;
  q.pdf_celltext = "5.4309 5.4309 5.4309 90 90 90";
  q.pdf_spgtext = "F d -3 m";
  q.pdf_atomstext = "Atom Si1 Si 0.125 0.125 0.125 0.45 1.0\r\n"
                    "Atom O1  O  0.25 0.5 0.0 0.8 0.5\r\n"
                    "U_ij 0.01 0.02 0.03 0.0 0.0 0.001\r\n";
  std::string why;
  ASSERT_TRUE(zv::Read_Atoms_Panel(q, why)) << why;
  ASSERT_EQ(q.pdf_atoms.Atom_Count, 2);
  std::string cell, group, atoms;
  zv::Panel_Texts(q, cell, group, atoms);
  EXPECT_EQ(cell, "     5.43090     5.43090     5.43090   90.0000   90.0000   90.0000");
  EXPECT_EQ(orvl::Trim_Text(group), "F d -3 m");
  const std::vector<std::string> lines = zv::Split_Text_Lines(atoms);
  ASSERT_EQ(lines.size(), 3u);  // an anisotropic atom takes two lines
  EXPECT_EQ(lines[0], "Atom Si1  Si    0.12500  0.12500  0.12500  0.45000  1.00000");
  // The keyword fills the first eight columns and comes back in lower case although it was typed
  // as U_ij. The first value takes the next twelve, with six decimals.
  EXPECT_EQ(lines[2].substr(0, 8), "u_ij    ");
  EXPECT_EQ(lines[2].substr(8, 12), "    0.010000");
}

// Each case spoils one panel and keeps the other two valid, so the message can only come from that
// panel: two numbers instead of six in the cell, an unknown group, and a word where a coordinate
// belongs.
TEST_F(QKD_For_PDF, BadPanelsNameWhatIsWrong) {
  struct Case {
    std::string cell, group, atoms, why;
  };
  const std::vector<Case> cases{
      {"5.43 5.43", "F m -3 m", "Atom Si Si 0 0 0 0.5 1", "does not hold six numbers"},
      {"5.43 5.43 5.43 90 90 90", "X q 7", "Atom Si Si 0 0 0 0.5 1", "Space group \"X q 7\""},
      {"5.43 5.43 5.43 90 90 90", "F m -3 m", "Atom Si Si zero 0 0 0.5 1", "Atoms panel"},
  };
  for (const Case& c : cases) {
    zv::QKD_PDF_Type q;
    q.pdf_celltext = c.cell;
    q.pdf_spgtext = c.group;
    q.pdf_atomstext = c.atoms;
    std::string why;
    EXPECT_FALSE(zv::Read_Atoms_Panel(q, why)) << c.cell;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// The script fills only the cell, group and atoms panels, so the ranges, QMAX, damping and job
// type in the file are the dialog's defaults. Button 1706 saves and closes without asking for a
// run.
TEST_F(QKD_For_PDF, SavedFileWithTheDefaultsReadsBack) {
  Run({"field 1709 3.524 3.524 3.524 90 90 90", "field 1373 F m -3 m", "field 1687 Atom Ni Ni 0 0 0 0.45 1.0",
       "button 1706"});
  EXPECT_EQ(qkdfile_, "PDF_QKD_File.qkd");
  EXPECT_FALSE(run_now_);
  const std::vector<std::string> lines = zv_test::Read_Lines("PDF_QKD_File.qkd");
  ASSERT_GE(lines.size(), 12u);
  const std::vector<std::string> head{"PATTERN_1   1.00",
                                      "Title   QKD-file created by Zorvek-2006:",
                                      "!           Rmin    Rstep     Rmax ",
                                      "PDF_RANGE    0.5000   0.0100  20.0000",
                                      "QMAX    30.0000",
                                      "DAMP     0.0120",
                                      "BROAD    0.0200",
                                      "JOBTYPE Neutrons",
                                      "PHASE_01   1.00"};
  // Only the first nine lines and the last are compared as text; the structure between them is
  // checked through the library's reader.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), head);
  EXPECT_EQ(lines.back(), "DELTAS   0.1000   0.2000");
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::Atom_Site_List_Type atoms;
  orvl::Readn_Set_Crystal_Structure("PDF_QKD_File.qkd", cell, group, atoms, "QKD");
  // The reader reports failure through this error state, so it is tested before any value that was
  // read is trusted.
  ASSERT_FALSE(orvl::Formats_Error()) << orvl::Formats_Error_Text();
  EXPECT_EQ(atoms.Atom_Count, 1);
  EXPECT_NEAR(cell.Cell_Len[0], 3.524f, 1e-4f);
  EXPECT_EQ(group.Number, 225);
  // The PDF program runs on it.
  const std::string cmd = std::string("'") + SORBANEL_EXE + "' PDF_QKD_File calcp > pdf.log 2>&1";
  // The program gets the name without its extension and finds the file because the scratch folder
  // is the current one. Its output goes to pdf.log, and the pattern file takes the same base name.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists("PDF_QKD_File.prf"));
}

// The QKD file goes to the name the dialog shows (PDF_QKD_File.qkd unless the user types
// another): one there that the window did not write is replaced only after a question; No
// leaves it and the dialog stays.
// A QKD file that cannot be written says which and why.
TEST_F(QKD_For_PDF, AFileThatCannotBeWrittenSaysWhy) {
  // On Linux /dev/full can be opened but refuses the data with "no space left", so this covers a
  // failure that shows up only on writing. The missing folder further down covers a failure on
  // opening.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string why;
  EXPECT_FALSE(zv::Write_QKD_For_PDF(zv::QKD_PDF_Type{}, "/dev/full", why));
  EXPECT_EQ(why.rfind("Unable to write the QKD file /dev/full: ", 0), 0u) << why;
  EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
  EXPECT_FALSE(zv::Write_QKD_For_PDF(zv::QKD_PDF_Type{}, "no/such/folder/x.qkd", why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

TEST_F(QKD_For_PDF, AFileOfTheNameShownIsAskedAboutBeforeItIsReplaced) {
  std::ofstream("PDF_QKD_File.qkd") << "the user's\n";
  // After the No there is one more box to answer with ok, and the dialog is still open, so button
  // 2 is needed to leave it. The file name handed back then stays empty, which tells the caller
  // that nothing was saved.
  Run({"field 1709 3.524 3.524 3.524 90 90 90", "field 1373 F m -3 m", "field 1687 Atom Ni Ni 0 0 0 0.45 1.0",
       "button 1706", "answer no", "answer ok", "button 2"});
  EXPECT_EQ(zv_test::Read_Lines("PDF_QKD_File.qkd"), std::vector<std::string>{"the user's"});
  EXPECT_TRUE(Recorded("box exclamation|zorvek|The QKD file PDF_QKD_File.qkd exists already.\r\nReplace it? -> no"));
  EXPECT_EQ(qkdfile_, "");
}

TEST_F(QKD_For_PDF, RefusalsKeepTheDialogOpen) {
  // Two refusals in one opening: first a cell of two numbers, then, with the cell corrected, a
  // file name in a folder that does not exist. Each ok dismisses the message, and the entries
  // after it work on the same open dialog.
  Run({"field 1709 3.524 3.524", "field 1373 F m -3 m", "field 1687 Atom Ni Ni 0 0 0 0.45 1.0", "button 1706",
       "answer ok", "field 1709 3.524 3.524 3.524 90 90 90", "field 1707 /no/such/folder/x.qkd", "button 1706",
       "answer ok", "button 2"});
  EXPECT_TRUE(zv_test::Recorded_With("box exclamation|Error Message|Error reading the atoms panel!\rThe cell parameters")
                  .size() == 1);
  const std::vector<std::string> refused =
      zv_test::Recorded_With("box exclamation|Error Message|Unable to create the QKD file /no/such/folder/x.qkd: ");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("No such file or directory -> ok"), std::string::npos) << refused[0];
  EXPECT_EQ(qkdfile_, "");
  EXPECT_FALSE(run_now_);
}

TEST_F(QKD_For_PDF, ImportThenRunAndTheNextOpeningRestores) {
  const std::string nickel = (fs::path(ZV_EXAMPLES_DIR) / "sorbanel" / "nickel.qkd").string();
  // Button 1681 imports the file named by the next entry, radio 1701 switches the job to X-rays,
  // and button 1708 saves as 1706 does but also sets the run request.
  Run({"button 1681", "file " + nickel, "radio 1701", "field 1707 ni.qkd", "button 1708"});
  EXPECT_TRUE(run_now_);
  EXPECT_EQ(qkdfile_, "ni.qkd");
  const std::vector<std::string> lines = zv_test::Read_Lines("ni.qkd");
  EXPECT_EQ(lines.at(1), "Title   QKD-file imported from file:" + nickel);
  EXPECT_EQ(lines.at(7), "JOBTYPE X-rays");
  // The next opening shows the panels and values of this save; an import that fails
  // keeps them.
  std::ofstream("empty.qkd") << "CELL 1 1 1 90 90 90\nSPGR P 1\n";
  // The import fails because the file has no atoms, and the save that follows still writes the
  // nickel structure. It goes to ni.qkd again without a question, since the window itself wrote
  // that file; the script holds no answer for one.
  Run({"button 1681", "file empty.qkd", "answer ok", "button 1706"});
  EXPECT_TRUE(Recorded("box exclamation|Error Message|The number of atoms is zero!, Check the QKD file -> ok"));
  EXPECT_EQ(qkdfile_, "ni.qkd");
  EXPECT_EQ(z_.PDF.pdf_atoms.Atom_Count, 1);
  EXPECT_EQ(zv_test::Read_Lines("ni.qkd").at(7), "JOBTYPE X-rays");
  // The title names the file chosen last, whatever its import gave.
  EXPECT_EQ(zv_test::Read_Lines("ni.qkd").at(1), "Title   QKD-file imported from file:empty.qkd");
}

}  // namespace
